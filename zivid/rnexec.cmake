# The remote-execution protocol (records, XDR routines, the daemon's lock
# file) as a library of its own: the daemon links it and nothing else of
# the store. The client that the GUI uses builds on it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TIRPC REQUIRED IMPORTED_TARGET libtirpc)

add_library(zivid_rnexec STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/rnexec_protocol.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/zarnd_lock.cpp)
target_include_directories(zivid_rnexec PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(zivid_rnexec PUBLIC PkgConfig::TIRPC)

add_library(zivid_rnexec_client STATIC ${CMAKE_CURRENT_SOURCE_DIR}/rnexec_client.cpp)
target_link_libraries(zivid_rnexec_client PUBLIC zivid_rnexec)

zarn_test(zivid_rnexec_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/rnexec_protocol_test.cpp
  LIBS zivid_rnexec_client)
