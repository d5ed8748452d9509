# Installation and the Debian package: the programs, the three libraries with their headers,
# the demo cartridge, the manual, the desktop entry, the icon and the file types.

# Debian keeps libraries in the multiarch folder (lib/x86_64-linux-gnu). GNUInstallDirs chooses
# it only for the prefix /usr, while the package, which installs to /usr, is laid out with the
# configured prefix (/usr/local by default): on Debian the folder is chosen for every prefix.
# Another folder given with -DCMAKE_INSTALL_LIBDIR is kept.
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version AND
   (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}"
        CACHE PATH "Object code libraries (LIBDIR)" FORCE)
endif()
include(GNUInstallDirs)

# Installed programs find the libraries beside them in any prefix.
set_target_properties(quillrun wlpack wlrender PROPERTIES
    INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS quillrun wlpack wlrender RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The libraries carry a soname so that the package records them and programs built against
# them keep working across compatible updates.
set_target_properties(wavelore hostmix padloom PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
install(TARGETS wavelore hostmix padloom LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
set_target_properties(hostmix padloom PROPERTIES INSTALL_RPATH "$ORIGIN")
install(FILES wavelore/wavelore.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/wavelore)
install(FILES hostmix/hostmix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/hostmix)
install(FILES padloom/Padloom.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/padloom)
install(FILES ${CMAKE_BINARY_DIR}/demos/demo.a78
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmark/demos)
# The default controller maps, read when the user's settings folder has none of its own.
install(FILES ${PADLOOM_AUTOMAP} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmark)
# The libretro core and its info file where Debian's RetroArch looks for them
# (libretro_directory and libretro_info_path of its default configuration).
install(TARGETS quillmark_libretro LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/libretro)
install(FILES libretro/quillmark_libretro.info DESTINATION ${CMAKE_INSTALL_DATADIR}/libretro/info)
# The manual goes beside the data rather than under doc/, which minimal systems leave out.
install(DIRECTORY docs/manual/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmark/manual)
# The package's own documents: the copyright notice and the changelog, compressed as Debian
# wants it (gzip -9n: the same bytes at every build).
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmark)
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
find_program(GZIP_EXECUTABLE gzip)
if(GZIP_EXECUTABLE)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
        COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_BINARY_DIR}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
        DEPENDS ${CMAKE_BINARY_DIR}/changelog VERBATIM)
    add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillmark)
    # The programs' manual pages, compressed the same way.
    set(pages quillrun.6 wlpack.1 wlrender.1)
    if(TARGET quillmark)
        list(APPEND pages quillmark.6)
    endif()
    foreach(page ${pages})
        set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
        add_custom_command(OUTPUT ${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND ${GZIP_EXECUTABLE} -9nc ${PROJECT_SOURCE_DIR}/packaging/man/${page} > ${compressed}
            DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${page} VERBATIM)
        list(APPEND compressed_pages ${compressed})
        string(REGEX REPLACE ".*\\." "" section ${page})
        install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
    add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
endif()

if(TARGET quillmark)
    set_target_properties(quillmark PROPERTIES
        INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    install(TARGETS quillmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES packaging/quillmark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/quillmark.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES packaging/quillmark-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
            RENAME quillmark.xml)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "Quillmark")
set(CPACK_PACKAGE_CONTACT "Quillmark developers <quillmark@quillmark.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Atari 7800 emulator with its sound and input libraries")
# Lines of the extended description stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Quillmark runs Atari 7800 cartridges (.a78, .bin) and cartridge
descriptor files (.cdf) with picture, sound, controllers and save states.
It ships the headless runner quillrun, the Wavelore tools, the Wavelore,
Hostmix and Padloom libraries and a libretro core for RetroArch and other
libretro front ends.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# An emulator of another system, as Debian files them (not a game itself).
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
# Programs and libraries without their symbols, as installed programs are.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quillmark.invalid/")
# The dependencies are what the programs and libraries link against, as dpkg finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/wavelore
    ${CMAKE_BINARY_DIR}/hostmix ${CMAKE_BINARY_DIR}/padloom)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# The libraries' cache is rebuilt by dpkg's trigger rather than by the package's scripts.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
