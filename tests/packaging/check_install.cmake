# Installs the build tree into a scratch prefix and checks the layout, then that the installed
# runner starts from there (its libraries found beside it).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected
    bin/quillrun bin/wlpack bin/wlrender
    ${LIBDIR}/libwavelore.so ${LIBDIR}/libhostmix.so ${LIBDIR}/libpadloom.so
    ${LIBDIR}/libwavelore.so.0 ${LIBDIR}/libhostmix.so.0 ${LIBDIR}/libpadloom.so.0
    include/wavelore/wavelore.h include/hostmix/hostmix.h include/padloom/Padloom.h
    share/quillmark/demos/demo.a78 share/quillmark/demos/lattice.cdf
    share/quillmark/demos/galleon.cdf share/quillmark/manual/index.html share/quillmark/Quillmark.joy
    ${LIBDIR}/libretro/quillmark_libretro.so share/libretro/info/quillmark_libretro.info)
if(DESKTOP)
    list(APPEND expected bin/quillmark share/applications/quillmark.desktop
         share/icons/hicolor/scalable/apps/quillmark.svg share/mime/packages/quillmark.xml)
endif()
foreach(file ${expected})
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/quillrun --frames 2 ${PREFIX}/share/quillmark/demos/demo.a78
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT output MATCHES "^Quillmark Demo")
    message(FATAL_ERROR "the installed quillrun did not run: ${status} ${output} ${errors}")
endif()
