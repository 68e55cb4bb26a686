# zarn.dan on databases of the real zarn.san: whole runs of the stage.
zarn_test(dan_run_tests
  ${CMAKE_CURRENT_LIST_DIR}/run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pass1_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/damage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pass2_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/swap_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/golden_test.cpp
  LIBS dan)
add_dependencies(dan_run_tests zarn.san zarn.dan zarn_dbdump profiles)
