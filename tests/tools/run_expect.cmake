# Runs COMMAND (a ;-list) and checks its exit status and output:
#   cmake -DCOMMAND=... -DEXPECT_STATUS=n -DEXPECT_OUTPUT=regex [-DEXPECT_FILE=path
#         [-DEXPECT_SHA256=digest]] -P run_expect.cmake
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL EXPECT_STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${EXPECT_STATUS}\n${out}${err}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT "${out}${err}" MATCHES "${EXPECT_OUTPUT}")
    message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}':\n${out}${err}")
endif()
if(DEFINED EXPECT_FILE AND NOT EXISTS "${EXPECT_FILE}")
    message(FATAL_ERROR "${EXPECT_FILE} was not written")
endif()
if(DEFINED EXPECT_SHA256)
    file(SHA256 "${EXPECT_FILE}" digest)
    if(NOT digest STREQUAL EXPECT_SHA256)
        message(FATAL_ERROR "${EXPECT_FILE} has the SHA-256 digest ${digest}, expected ${EXPECT_SHA256}")
    endif()
endif()
