# Helpers shared by every folder's CMakeLists.txt.

# zarn_program(<target> <sources...> LIBS <libs...>)
# A deliverable program: built straight into the installation tree.
function(zarn_program target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARN_TREE})
endfunction()

# zarn_test(<target> <sources...> LIBS <libs...> [LABELS <labels...>] [TIMEOUT <seconds>])
# A GoogleTest binary registered with CTest. Tests find the installation tree,
# the repository's fixtures and the build directory through the compile
# definitions ZARN_TREE_DIR, ZARN_SOURCE_DIR and ZARN_BINARY_DIR, and run with
# ZARN_TREE in their environment. LABELS marks every test of the binary (slow:
# whole-pipeline rows that take minutes; the suite runs them too, and starts
# them first so that they do not finish alone at its end). TIMEOUT replaces
# ctest's own limit for tests that are known to take longer.
function(zarn_test target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  # mpi_sessions.cpp: every test process keeps its MPI jobs' session
  # directories apart from other processes' (see the file).
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/testing/mpi_sessions.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} zarn_testing GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    ZARN_TREE_DIR="${ZARN_TREE}"
    ZARN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZARN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(properties ENVIRONMENT "ZARN_TREE=${ZARN_TREE}")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
    if("slow" IN_LIST ARG_LABELS)
      list(APPEND properties COST 1000)
    endif()
  endif()
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${target} PROPERTIES ${properties} DISCOVERY_TIMEOUT 60)
endfunction()
