# What the stage writes besides the level-parallel form: the descriptions
# <n>.des, the listing .PAR with the pragma texts, and the time files.
target_sources(pan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/times.cpp
  ${CMAKE_CURRENT_LIST_DIR}/describe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing.cpp)
