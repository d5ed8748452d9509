# --expect: a run's last frame matches the picture a run of the same length wrote, and a run
# of another length is told how many pixels differ.
#   cmake -DQUILLRUN=path -DDIR=dir -P expect_picture.cmake
execute_process(COMMAND ${QUILLRUN} --frames 120 --screenshot ${DIR}/expected.png
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the screenshot run exited with ${status}")
endif()
execute_process(COMMAND ${QUILLRUN} --frames 120 --expect ${DIR}/expected.png
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR out MATCHES "differ")
    message(FATAL_ERROR "the same run does not match its picture: ${status}\n${out}")
endif()
execute_process(COMMAND ${QUILLRUN} --frames 2 --expect ${DIR}/expected.png
                RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 1 OR NOT out MATCHES "\n[1-9][0-9]* pixels differ from ")
    message(FATAL_ERROR "a different frame was not told: ${status}\n${out}")
endif()
