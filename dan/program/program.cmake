# The spine of zarn.dan: messages, options, the module order of the passes,
# the global readers, database file access and the run itself.
target_sources(dan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/position.cpp
  ${CMAKE_CURRENT_LIST_DIR}/memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/globals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/known_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intrinsics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/procedures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run.cpp)

zarn_test(dan_program_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/call_order_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/known_values_test.cpp
  LIBS dan)
