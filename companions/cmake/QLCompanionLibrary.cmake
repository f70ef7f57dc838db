# ql_add_companion_library(<target> OUTPUT <file name without .so> SOURCES <files>... LIBS <targets>...
#                          EXPORTS <symbol patterns>...)
# A shared library that a DAW or ReWire host loads. It carries its own copy of JUCE (the one
# position-independent JUCE library), and none of its symbols may bind to a host's or the host's
# to ours: sources compile with hidden visibility, -Bsymbolic binds every reference inside, and a
# version script exports the entry points alone.
function(ql_add_companion_library target)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;LIBS;EXPORTS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${ARG_OUTPUT}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/companions)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  set(globals "")
  foreach(symbol IN LISTS ARG_EXPORTS)
    string(APPEND globals "    ${symbol};\n")
  endforeach()
  # Written only when it changes: the libraries link again whenever it is newer than they are.
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n${globals}  local:\n    *;\n};\n" @ONLY)
  # Every symbol must resolve inside, except in a sanitized build: clang links the sanitizer
  # runtime into programs alone, and a library takes it from the program that loads it.
  set(no_undefined -Wl,--no-undefined)
  if(QL_SANITIZE OR QL_FUZZ)
    set(no_undefined "")
  endif()
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${script} ${no_undefined} -Wl,--as-needed)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
