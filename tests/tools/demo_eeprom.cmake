# The LATTICE demo counts its starts in its EEPROM image: two runs on a fresh copy leave the
# counts 0 and 1 in the image's first two bytes.
#   cmake -DQUILLRUN=... -DDEMOS=<build tree's demos folder> -DDIR=<scratch folder> -P demo_eeprom.cmake
set(run ${DIR}/lattice-demo)
file(REMOVE_RECURSE ${run})
file(MAKE_DIRECTORY ${run})
foreach(f lattice.cdf lattice.bin music.csmp music.cins tune.cmus jingle.cmus)
    file(COPY ${DEMOS}/${f} DESTINATION ${run})
endforeach()
foreach(expected 0000 0100)
    execute_process(COMMAND ${QUILLRUN} --frames 10 ${run}/lattice.cdf RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "quillrun failed (${status}): ${out}${err}")
    endif()
    file(READ ${run}/lattice.eep count LIMIT 2 HEX)
    if(NOT count STREQUAL expected)
        message(FATAL_ERROR "EEPROM starts with ${count}, expected ${expected}")
    endif()
endforeach()
file(SIZE ${run}/lattice.eep size)
if(NOT size EQUAL 65537)
    message(FATAL_ERROR "EEPROM image of ${size} bytes")
endif()
