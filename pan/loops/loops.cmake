# The DO-loop test: what iterations read and write of each array, and the
# sections a construct receives and sends back.
target_sources(pan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/loops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/subscripts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sections.cpp)
