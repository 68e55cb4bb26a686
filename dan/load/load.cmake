# Pass 1 and the module loader: the module tables, variable lengths, groups
# of shared storage and the alias pass.
target_sources(dan PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lengths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alias.cpp)
