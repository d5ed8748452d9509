cmake_minimum_required(VERSION 3.22)
# Fails when a source file includes a folder that does not stand below its own: the layers of
# the console run one way (common <- sound <- cart <- core <- media <- debug <- front end), and the
# libraries (wavelore, hostmix, ini, padloom) include only themselves and what they build on.
# Run with -DSOURCE_DIR=<repository root>.
set(allowed_common common)
set(allowed_sound common sound)
set(allowed_cart common sound cart)
set(allowed_core common sound cart core)
set(allowed_media common sound cart core media)
set(allowed_video common sound cart core media video)
set(allowed_debug common sound cart core media debug)
# The front end also uses the settings-file reader, the demo and the three libraries.
set(allowed_host common sound cart core media debug video host ini padloom hostmix wavelore demos)
# The libretro core is a front end beside host/: no window system, no input library.
set(allowed_libretro common sound cart core media debug video host hostmix libretro)
# The web page is a front end of the same kind, in its own folder.
set(allowed_web common sound cart core media video host hostmix demos web)
set(allowed_wavelore wavelore)
set(allowed_hostmix wavelore hostmix)
set(allowed_ini ini)
set(allowed_padloom ini padloom)

set(failures "")
foreach(folder common sound cart core media debug video host libretro web wavelore hostmix ini padloom)
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp"
         "${SOURCE_DIR}/${folder}/*.inl" "${SOURCE_DIR}/${folder}/*.c")
    foreach(source ${sources})
        file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
            if(NOT target IN_LIST allowed_${folder})
                file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
                string(APPEND failures "  ${relative}: ${line}\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "includes that run against the layers:\n${failures}")
endif()
