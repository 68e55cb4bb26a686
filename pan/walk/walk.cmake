# The statement walk: statement records with their pragmas and calls, the
# level-parallel form, and runs of linear statements.
target_sources(pan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/statements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/segments.cpp)
