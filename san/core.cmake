# Working-store records of zarn.san: store, names, units, COMMON check,
# expressions, statement functions, messages, input list.
add_library(san_core STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/messages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/names.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/units.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/file_names.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/common_check.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/expr.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fold.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/stmt_func.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/input_list.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/version_file.cpp)
target_include_directories(san_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(san_core PUBLIC zivid)
target_link_libraries(san_core PUBLIC stage formats)

zarn_test(san_core_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_fold_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_names_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_units_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_common_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_stmt_func_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_store_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_messages_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_input_list_test.cpp
  LIBS san_core)

# Tests over real Fortran sources need the parser and the program, which
# are defined after this file; register them once the directory is read.
function(san_core_source_tests)
  zarn_test(san_core_source_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_source_test.cpp
    LIBS san_parse san_core)
  zarn_test(san_core_paged_run_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/core_paged_run_test.cpp
    LIBS san_core)
  add_dependencies(san_core_paged_run_tests zarn.san)
endfunction()
cmake_language(DEFER CALL san_core_source_tests)
