# File layer (plain and virtual halves), extension table and 0.ext, the OS
# seam, and the reader of the profile database fun.std.
target_sources(zivid PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/nfile_os.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/nfile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ext_table.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/funstd.cpp
  # Stand-in for the virtual half until it runs on the element store: it
  # fails every virtual open as a failed container mount does.
  ${CMAKE_CURRENT_SOURCE_DIR}/nfile_virtual_stub.cpp
)

zarn_test(zivid_file_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/nfile_plain_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/ext_table_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/funstd_test.cpp
  LIBS zivid)
