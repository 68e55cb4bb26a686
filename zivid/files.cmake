# File layer (plain and virtual halves), extension table and 0.ext, the
# directory mark, the bounded trusted reader and the reader of the profile
# database fun.std; the OS seam beneath them is zivid_os (CMakeLists.txt).
target_sources(zivid PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/directory_mark.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/trusted_file.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/nfile.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ext_table.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/funstd.cpp
  # The virtual half: files as block chains in containers of the element store.
  ${CMAKE_CURRENT_SOURCE_DIR}/nfile_virtual.cpp
)

zarn_test(zivid_file_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/nfile_plain_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/ext_table_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/funstd_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/trusted_file_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/trusted_open_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/whole_file_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/write_access_test.cpp
  LIBS zivid)
# The installed fun.std is read back by a test.
add_dependencies(zivid_file_tests profiles)
