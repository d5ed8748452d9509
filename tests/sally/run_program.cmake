# Runs sallyrun and checks how it ended.
#   Program mode: -DSALLYRUN= -DIMAGE= -DMAX_CYCLES= [-DTRACE= -DTRACE_EXPECTED=]
#     The image is loaded and started at $0400; the last output line must be the success trap.
#   Refusal mode: -DSALLYRUN= -DARGS=a|b|c -DEXPECT_REFUSAL=ON
#     sallyrun must exit with status 2 and explain itself on stderr.
if(EXPECT_REFUSAL)
    string(REPLACE "|" ";" args "${ARGS}")
    execute_process(COMMAND ${SALLYRUN} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT rc STREQUAL "2")
        message(FATAL_ERROR "expected exit status 2, got '${rc}'\nstdout: ${out}\nstderr: ${err}")
    endif()
    if(NOT err MATCHES "^sallyrun: ")
        message(FATAL_ERROR "expected a message on stderr, got: ${err}")
    endif()
    return()
endif()

set(command ${SALLYRUN} ${IMAGE} --load 0x0400 --start 0x0400 --max-cycles ${MAX_CYCLES})
if(TRACE)
    list(APPEND command --trace ${TRACE})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "sallyrun exited with '${rc}'\nstdout: ${out}\nstderr: ${err}")
endif()
string(STRIP "${out}" out)
string(REGEX REPLACE "^.*\n" "" last "${out}")
if(NOT last MATCHES "^trap at \\$F000 after [0-9]+ cycles$")
    message(FATAL_ERROR "the program did not reach its success trap at $F000: ${last}")
endif()
if(TRACE_EXPECTED)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files --ignore-eol ${TRACE}
                            ${TRACE_EXPECTED} RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "trace ${TRACE} differs from ${TRACE_EXPECTED}")
    endif()
endif()
message(STATUS "${last}")
