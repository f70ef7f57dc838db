# Unity builds: each library and test suite is compiled in batches of QL_UNITY_BATCH files from one
# folder, so a batch pays once for the precompiled header that every file loads. Every file must
# still compile on its own (scripts/check-standalone.sh builds with QL_UNITY_BUILD=OFF).
#
# CMake's own unity build writes absolute paths into the batch files, which would make the batches
# of every fresh clone miss the compiler cache; these batch files include their sources by paths
# relative to the batch, so an unchanged tree in another folder compiles to the same cache entries.
option(QL_UNITY_BUILD "Compile libraries and test suites in batches of files" ON)
set(QL_UNITY_BATCH 8 CACHE STRING "How many files of one folder make one unity batch")

# ql_unity_sources(<out var> <target> [NO_PCH] <sources>...)
# Replaces the C++ sources by batch files (the originals stay in the target as headers, so they
# are shown and tracked but not compiled twice); C sources are compiled on their own. NO_PCH
# marks the batches as compiled without the precompiled header, as their sources are.
function(ql_unity_sources out target)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "NO_PCH" "" "")
  set(sources ${ARG_UNPARSED_ARGUMENTS})
  if(NOT QL_UNITY_BUILD)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(folders "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.(cpp|cc)$")
      get_filename_component(folder ${source} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      list(APPEND "files_${key}" ${source})
      list(APPEND folders ${folder})
    else()
      list(APPEND result ${source})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(batch_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(index 0)
  foreach(folder IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${folder}" key)
    set(files ${files_${key}})
    list(SORT files)
    list(LENGTH files count)
    if(count EQUAL 1)
      list(APPEND result ${files})
      continue()
    endif()
    set(content "")
    set(in_batch 0)
    foreach(file IN LISTS files)
      file(RELATIVE_PATH rel ${batch_dir} ${file})
      string(APPEND content "#include \"${rel}\"\n")
      math(EXPR in_batch "${in_batch} + 1")
      if(in_batch EQUAL QL_UNITY_BATCH)
        set(batch ${batch_dir}/batch_${index}.cpp)
        file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
        list(APPEND result ${batch})
        math(EXPR index "${index} + 1")
        set(content "")
        set(in_batch 0)
      endif()
    endforeach()
    if(in_batch GREATER 0)
      set(batch ${batch_dir}/batch_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "${content}" @ONLY)
      list(APPEND result ${batch})
      math(EXPR index "${index} + 1")
    endif()
    set_source_files_properties(${files} PROPERTIES HEADER_FILE_ONLY ON)
    list(APPEND result ${files})
  endforeach()
  if(ARG_NO_PCH)
    set_source_files_properties(${result} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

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
    # Written only when missing: a stub written anew at every configure would be compiled again,
    # and every library and program above it linked again, on every build.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "")
    set(sources ${stub})
  endif()
  ql_unity_sources(sources ${name} ${sources})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ql_juce ql::boost Threads::Threads ${ARG_LIBS})
  target_precompile_headers(${name} REUSE_FROM ql_pch)
endfunction()

# ql_add_test_suite(<subsystem> LIBS <targets>... [ENVIRONMENT <var=value>...] [FIXTURES <name>...])
# One GoogleTest executable for every .cpp below tests/<subsystem>; each TEST becomes a CTest test.
# FIXTURES names CTest fixtures (such as a test server) that every test of the suite requires;
# EXCLUDE names subfolders that hold suites of their own.
# Every test takes one X display of the resource "displays" (RESOURCE_GROUPS displays:1): under
# scripts/test.sh each running test has a display no other running test holds, which the test
# main points DISPLAY at (scripts/ctest-displays.sh); without a resource file CTest
# ignores the request and the tests keep the DISPLAY they are given.
function(ql_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT;FIXTURES;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  ql_unity_sources(sources ${target} ${sources})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ql_testing ${ARG_LIBS})
  target_precompile_headers(${target} REUSE_FROM ql_pch)
  # Tests compile at -O1: test code is mostly assertions that gain nothing from -O2 but take
  # longer to compile; the libraries under test keep the release flags.
  target_compile_options(${target} PRIVATE -O1)
  # Paths reach the tests at run time (qltest::testPath), never through the compile line, so
  # that a fresh clone of an unchanged tree hits the compiler cache.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/ql-test-paths.txt CONTENT
"source=${CMAKE_CURRENT_SOURCE_DIR}
binary=${CMAKE_CURRENT_BINARY_DIR}
plugins=${CMAKE_BINARY_DIR}/tests/plugins/VST3
mariadb-runs=${QL_TEST_MARIADB_RUNS}
" @ONLY)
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
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${environment}\" TIMEOUT 300 RESOURCE_GROUPS displays:1 ${fixtures})\n"
    # scripts/sanitize.sh names the tests that reach a known fault of a system library that
    # AddressSanitizer can only silence for a whole process (see that script); read when CTest
    # starts, so the same build also runs them with every check.
    "  if(DEFINED ENV{QL_ASAN_NEW_DELETE_MISMATCH_TESTS})\n"
    "    foreach(test IN LISTS ${target}_TESTS)\n"
    "      if(test MATCHES \"\$ENV{QL_ASAN_NEW_DELETE_MISMATCH_TESTS}\")\n"
    "        set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT_MODIFICATION \"ASAN_OPTIONS=string_append::new_delete_type_mismatch=0\")\n"
    "      endif()\n"
    "    endforeach()\n"
    "  endif()\n"
    # And the tests whose programs load a third-party plug-in that leaves blocks LeakSanitizer
    # can name neither by function nor by library (see that script): their processes run
    # without the leak check.
    "  if(DEFINED ENV{QL_LSAN_OFF_TESTS})\n"
    "    foreach(test IN LISTS ${target}_TESTS)\n"
    "      if(test MATCHES \"\$ENV{QL_LSAN_OFF_TESTS}\")\n"
    "        set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT_MODIFICATION \"ASAN_OPTIONS=string_append::detect_leaks=0\")\n"
    "      endif()\n"
    "    endforeach()\n"
    "  endif()\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_script})
endfunction()

# ql_embed_file(<target> <symbol> <file>)
# Carries a data file inside the program: at configure time the file's bytes become a generated
# source defining `extern const unsigned char <symbol>[]` and `extern const unsigned int
# <symbol>Size`, compiled into <target>. The source is written again only when the file changes.
function(ql_embed_file target symbol file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "ql_embed_file: ${file} is missing (install the Debian package that ships it)")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" hex HEX)
  file(SIZE "${file}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  set(out "${CMAKE_BINARY_DIR}/embedded/${symbol}.cpp")
  file(CONFIGURE OUTPUT "${out}" CONTENT
"// Generated from ${file} by ql_embed_file; do not edit.
extern const unsigned char ${symbol}[];
extern const unsigned int ${symbol}Size;
const unsigned char ${symbol}[] = {
${bytes}0x00 };
const unsigned int ${symbol}Size = ${size};
")
  set_source_files_properties("${out}" PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE "${out}")
endfunction()
