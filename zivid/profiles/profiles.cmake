# Installation data of the machine profiles: fun.std, written at build time
# from the readable sources of this folder, and config/<profile>/ with
# tools.cfg, LOAD and the (still empty) runtime library libZARN.a.
set(_profiles_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(funstd_writer STATIC
  ${_profiles_dir}/funstd_writer.cpp
  ${_profiles_dir}/profile_sources.cpp)
target_include_directories(funstd_writer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(funstd_writer PUBLIC zivid)

add_executable(funstd_build ${_profiles_dir}/funstd_build.cpp)
target_link_libraries(funstd_build PRIVATE funstd_writer)

# The manifest names every node; the profile lines also name the tools set
# that their configuration directory gets.
set(_manifest ${_profiles_dir}/profiles.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_manifest})
file(GLOB _entry_texts CONFIGURE_DEPENDS ${_profiles_dir}/entries/*.txt)

add_custom_command(
  OUTPUT ${ZARN_TREE}/fun.std
  COMMAND funstd_build ${_manifest} ${_profiles_dir}/entries ${ZARN_TREE}/fun.std
  DEPENDS funstd_build ${_manifest} ${_entry_texts}
  COMMENT "Writing the profile database fun.std"
  VERBATIM)

# An archive without members: the runtime library comes with a later part.
set(_empty_runtime ${CMAKE_CURRENT_BINARY_DIR}/profiles/libZARN.a)
add_custom_command(
  OUTPUT ${_empty_runtime}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/profiles
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_empty_runtime}
  COMMAND ${CMAKE_AR} rc ${_empty_runtime}
  COMMENT "Archiving the empty runtime library"
  VERBATIM)

set(_profile_outputs ${ZARN_TREE}/fun.std)
file(STRINGS ${_manifest} _profile_lines REGEX "^[ \t]*profile[ \t]")
foreach(_line IN LISTS _profile_lines)
  if(NOT _line MATCHES "^[ \t]*profile[ \t]+([^ \t|]+)[ \t]+([^ \t|]+)")
    message(FATAL_ERROR "profiles.txt: cannot read the line: ${_line}")
  endif()
  set(_path ${CMAKE_MATCH_1})
  set(_tools ${_profiles_dir}/config/${CMAKE_MATCH_2})
  if(NOT EXISTS ${_tools}/tools.cfg OR NOT EXISTS ${_tools}/LOAD)
    message(FATAL_ERROR "profiles.txt: ${_path} names a tools set without tools.cfg and LOAD: ${_tools}")
  endif()
  set(_dest ${ZARN_TREE}/config/${_path})
  add_custom_command(
    OUTPUT ${_dest}/tools.cfg ${_dest}/LOAD ${_dest}/libZARN.a
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dest}
    COMMAND ${CMAKE_COMMAND} -E copy ${_tools}/tools.cfg ${_tools}/LOAD ${_empty_runtime} ${_dest}
    DEPENDS ${_tools}/tools.cfg ${_tools}/LOAD ${_empty_runtime}
    VERBATIM)
  list(APPEND _profile_outputs ${_dest}/tools.cfg ${_dest}/LOAD ${_dest}/libZARN.a)
endforeach()

add_custom_target(profiles ALL DEPENDS ${_profile_outputs})

zarn_test(profiles_tests
  ${_profiles_dir}/tests/funstd_writer_test.cpp
  ${_profiles_dir}/tests/installation_test.cpp
  LIBS funstd_writer driver_lib)
add_dependencies(profiles_tests profiles)
