# ql_add_library(<name> DIR <folder> [EXCLUDE <subfolder>...] [LIBS <targets>...])
# One static library from every .cpp below <folder> (minus the excluded subfolders).
# Headers are included as "<subsystem>/<path>.h" from src/, so src/ is the public include root.
function(ql_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    # A subsystem whose folder holds only headers so far still gives a linkable target.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ql_juce ql::boost Threads::Threads ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM ql_pch)
endfunction()

# ql_add_test_suite(<subsystem> LIBS <targets>... [ENVIRONMENT <var=value>...] [FIXTURES <name>...])
# One GoogleTest executable for every .cpp below tests/<subsystem>; each TEST becomes a CTest test.
# FIXTURES names CTest fixtures (such as a test server) that every test of the suite requires.
function(ql_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT;FIXTURES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ql_testing ${ARG_LIBS})
  target_precompile_headers(${target} REUSE_FROM ql_pch)
  target_compile_definitions(${target} PRIVATE
      QL_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
      QL_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_PREFIX "${name}.")
  # gtest_discover_tests hands its PROPERTIES on word by word, which splits a list value such
  # as the environment and shifts every later name and value; a script that CTest runs after
  # discovery sets them on the discovered tests instead.
  set(environment TZ=UTC LC_ALL=C ${ARG_ENVIRONMENT})
  set(fixtures "")
  if(ARG_FIXTURES)
    set(fixtures "FIXTURES_REQUIRED \"${ARG_FIXTURES}\"")
  endif()
  set(properties_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${properties_script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\" TIMEOUT 300 ${fixtures})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()
