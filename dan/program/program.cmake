# The spine of zarn.dan: messages, options, the passes and the global readers.
target_sources(dan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/options.cpp)

zarn_test(dan_program_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/options_test.cpp
  LIBS dan)
