# Parsing part of zarn.san: the fixed-form lexer, the LALR grammar (bison)
# and the semantic actions that fill the working store.
find_package(BISON 3.6 REQUIRED)

BISON_TARGET(san_grammar ${CMAKE_CURRENT_SOURCE_DIR}/grammar.y
             ${CMAKE_CURRENT_BINARY_DIR}/grammar.cpp
             DEFINES_FILE ${CMAKE_CURRENT_BINARY_DIR}/grammar.hpp
             COMPILE_FLAGS "-Wall")

add_library(san_parse STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/keywords.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/lexer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/actions.cpp
  ${BISON_san_grammar_OUTPUTS})
target_include_directories(san_parse PUBLIC ${PROJECT_SOURCE_DIR} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
target_compile_features(san_parse PUBLIC cxx_std_20)
target_link_libraries(san_parse PUBLIC san_core)

zarn_test(san_parse_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/parse_lexer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/parse_grammar_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/parse_actions_test.cpp
  LIBS san_parse)
