# Helpers shared by every folder's CMakeLists.txt.

# zarn_program(<target> <sources...> LIBS <libs...>)
# A deliverable program: built straight into the installation tree.
function(zarn_program target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARN_TREE})
endfunction()

# zarn_test(<target> <sources...> LIBS <libs...>)
# A GoogleTest binary registered with CTest. Tests run with ZARN_TREE and
# ZARN_SOURCE_DIR in their environment so they can find the installation tree
# and the repository's fixtures.
function(zarn_test target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zarn_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ZARN_TREE_DIR="${ZARN_TREE}"
    ZARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZARN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    PROPERTIES ENVIRONMENT "ZARN_TREE=${ZARN_TREE};ZARN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
