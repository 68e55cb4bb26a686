# Pass 2: the module end and result files.
target_sources(dan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/module_end.cpp)
