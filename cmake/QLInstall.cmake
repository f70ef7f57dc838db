# cmake --install <build> --prefix <dir> puts the program where the Filesystem Hierarchy Standard
# puts a program's files, and the program finds them there (src/platform/system/QLProgramFiles):
#   bin/<package>                      the program
#   lib/<package>/                     the plug-in bridge editorhost64 and the companion libraries
#   share/<package>/Resources/         the program's data (Lua modules, graphics packs, lexicons)
#   share/applications/<package>.desktop and share/icons/hicolor/<size>/apps/<package>.png
# cpack -G DEB (run in the build folder) makes the Debian package of the same tree, its
# dependencies found by dpkg-shlibdeps from the libraries the programs link.

set(ql_install_lib lib/${QL_PACKAGE_NAME})
set(ql_install_share share/${QL_PACKAGE_NAME})

install(PROGRAMS $<TARGET_FILE:QLHQPlus> DESTINATION bin RENAME ${QL_PACKAGE_NAME})
install(TARGETS editorhost64 RUNTIME DESTINATION ${ql_install_lib})
install(TARGETS reaper_quillonx64_extension quillonski quillonrewire64 LIBRARY DESTINATION ${ql_install_lib})
install(DIRECTORY ${CMAKE_BINARY_DIR}/src/app/Resources DESTINATION ${ql_install_share})

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${QL_PACKAGE_NAME}.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/desktop/icons/ DESTINATION share/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/${QL_PACKAGE_NAME}.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/${QL_PACKAGE_NAME} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QLHQ+")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Searchable database of sound-effect libraries with audition, tagging and spotting")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${QL_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QLHQ+ developers <qlhqplus@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program needs beyond the libraries it links, which dpkg-shlibdeps cannot see: the
# spelling dictionary its lexicon names, the face it reads from the system's font folder and the X
# extensions JUCE opens at run time; it opens addresses and folders through xdg-open.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hunspell-en-us, fonts-dejavu-core, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop program for people who edit sound for picture, games and music:\na searchable database of large sound-effect libraries, audition and waveforms,\nmetadata editing and embedding, conversion, and spotting into a DAW.")
include(CPack)
