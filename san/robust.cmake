# zarn.san on old Fortran 77 it was not written for: a corpus of realistic
# programs and seeded damaged copies of them, run through the program.
zarn_test(san_robust_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/robust_test.cpp LIBS san_output)
add_dependencies(san_robust_tests zarn.san zarn_dbdump)
add_dependencies(san_robust_tests profiles)
