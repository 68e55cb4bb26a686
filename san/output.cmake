# Output part of zarn.san: cost estimates, def/use collection, pragma
# comments, the writers of the syntax database, and the program itself.
add_library(san_output STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/costs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/defuse.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pragmas.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/db_file.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/joined_source.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/global_files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/module_files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/run.cpp)
target_include_directories(san_output PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(san_output PUBLIC san_parse san_core)

zarn_program(zarn.san ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp LIBS san_output)

zarn_test(san_output_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/out_database_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/out_run_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/out_costs_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/out_cards_test.cpp
  LIBS san_output)
add_dependencies(san_output_tests zarn.san zarn_dbdump)
# The driver test runs the installed driver over the installed profiles.
add_dependencies(san_output_tests zarn profiles)
