# Every third-party dependency comes from a Debian package; this file finds them once
# and gives each an imported target that the subsystem libraries link by name.

find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(GTest REQUIRED)
find_package(Protobuf REQUIRED)

function(ql_pkg name)
  pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  add_library(ql::${name} ALIAS PkgConfig::${name})
endfunction()

ql_pkg(icu icu-uc icu-i18n)
ql_pkg(lua lua5.1)
ql_pkg(sqlite sqlite3)
ql_pkg(zlib zlib)
ql_pkg(lz4 liblz4)
ql_pkg(libdeflate libdeflate)
ql_pkg(libxml2 libxml-2.0)
ql_pkg(bson libbson-1.0)
ql_pkg(yajl yajl)
ql_pkg(openssl openssl)
ql_pkg(expat expat)
ql_pkg(curl libcurl)
ql_pkg(freetype freetype2)
ql_pkg(taglib taglib)
ql_pkg(samplerate samplerate)
ql_pkg(soxr soxr)
ql_pkg(mpg123 libmpg123)
ql_pkg(rubberband rubberband)
ql_pkg(armadillo armadillo)
ql_pkg(snappy_pc snappy)
ql_pkg(mariadb libmariadb)
ql_pkg(hunspell hunspell)
# Debian's JUCE decodes FLAC and Ogg Vorbis with the system libraries instead of its bundled copies.
ql_pkg(juce_codecs flac vorbisfile vorbisenc vorbis ogg zlib)

# tolua++ and lua-zlib ship no pkg-config file.
find_library(TOLUA_LIBRARY NAMES tolua++5.1 REQUIRED)
add_library(ql::tolua UNKNOWN IMPORTED GLOBAL)
set_target_properties(ql::tolua PROPERTIES IMPORTED_LOCATION ${TOLUA_LIBRARY})

add_library(ql::boost INTERFACE IMPORTED GLOBAL)
target_include_directories(ql::boost INTERFACE ${Boost_INCLUDE_DIRS})
target_compile_definitions(ql::boost INTERFACE BOOST_BIND_GLOBAL_PLACEHOLDERS)
