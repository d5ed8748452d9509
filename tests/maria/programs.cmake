# Graphics test programs: each tests/maria/<name>.s is assembled at build time into a 32 KB
# image for $8000-$FFFF that maria_test reads from QUILL_MARIA_PROGRAMS and places in its test
# cartridge.
find_program(CA65 ca65)
find_program(LD65 ld65)
if(NOT CA65 OR NOT LD65)
    message(FATAL_ERROR "ca65 and ld65 (Debian package cc65) are needed to assemble the "
                        "graphics test programs in tests/maria")
endif()

set(maria_asm_dir ${PROJECT_SOURCE_DIR}/tests/maria)
set(maria_program_dir ${CMAKE_CURRENT_BINARY_DIR}/maria_programs)
file(MAKE_DIRECTORY ${maria_program_dir})
set(maria_images)
foreach(name kernel)
    set(image ${maria_program_dir}/${name}.bin)
    add_custom_command(
        OUTPUT ${image}
        COMMAND ${CA65} -g -I ${maria_asm_dir} -I ${PROJECT_SOURCE_DIR}/demos -l ${maria_program_dir}/${name}.lst
                -o ${maria_program_dir}/${name}.o ${maria_asm_dir}/${name}.s
        COMMAND ${LD65} -C ${maria_asm_dir}/kernel.cfg -Ln ${maria_program_dir}/${name}.lbl
                -o ${image} ${maria_program_dir}/${name}.o
        DEPENDS ${maria_asm_dir}/${name}.s ${maria_asm_dir}/kernel.cfg
                ${PROJECT_SOURCE_DIR}/demos/hardware.inc
        COMMENT "Assembling graphics test program ${name}"
        VERBATIM)
    list(APPEND maria_images ${image})
endforeach()
add_custom_target(maria_programs DEPENDS ${maria_images})
add_dependencies(maria_test maria_programs)
# On the files that read the programs (an absolute path defeats the compiler cache in a clone
# at another path).
set_property(SOURCE maria_program_test.cpp maria_render_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    QUILL_MARIA_PROGRAMS="${maria_program_dir}")
