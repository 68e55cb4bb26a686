# The analyses pass 2 stands on: the per-level tables, array sections,
# labels and jumps, DO-loop levels and counts, recurrences and %d.REC.
target_sources(dan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/levels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recurrences.cpp)

zarn_test(dan_levels_tests
  ${CMAKE_CURRENT_LIST_DIR}/tests/recurrences_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/loops_labels_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/sections_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/corpus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/rec_fold_test.cpp
  LIBS dan)
add_dependencies(dan_levels_tests zarn.san)
