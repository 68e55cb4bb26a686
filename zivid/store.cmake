# Element store: containers, element cache under a byte budget, location index.
target_sources(zivid PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/vstore.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vstore_cache.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/vstore_index.cpp)

# The store on its own and virtual files on top of it, both checked against
# the test-only container decoder.
zarn_test(zivid_store_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/store_tests.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/store_virtual_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/store_decoder.cpp
  LIBS zivid)
