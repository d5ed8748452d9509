# Records the same run twice and checks that the two WAV files are identical and of the size
# the frames call for: cmake -DQUILLRUN=path -DDIR=dir -P wav_twice.cmake
foreach(n 1 2)
    execute_process(COMMAND ${QUILLRUN} --frames 30 --press p1vcs@5-6 --xboard --wav ${DIR}/run${n}.wav
                    RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "quillrun --wav exited with ${status}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/run1.wav ${DIR}/run2.wav
                RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "two recordings of the same run differ")
endif()
file(SIZE ${DIR}/run1.wav size)
# A 44-byte header and 800 stereo 16-bit frames per NTSC frame.
math(EXPR expected "44 + 30 * 800 * 4")
if(NOT size EQUAL expected)
    message(FATAL_ERROR "recording is ${size} bytes, expected ${expected}")
endif()
# The demo's tune plays from the first frames: the recording is not silence.
file(READ ${DIR}/run1.wav samples OFFSET 44 HEX)
if(NOT samples MATCHES "[1-9a-f]")
    message(FATAL_ERROR "the recording is silent")
endif()
