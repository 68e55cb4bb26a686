# Pass 2: the statement analysis, CALL statements, the formal-parameter
# summary, the swap file, and the module end with its result files.
target_sources(dan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/statements.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/liveness.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usage_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/section_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fpr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_end.cpp)
