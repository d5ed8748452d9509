# Saves a run's state, resumes it in a second run, and checks that the result is the state of
# one uninterrupted run of the same length: cmake -DQUILLRUN=path -DDIR=dir -P state_twice.cmake
# One run per entry, its arguments separated by commas.
set(runs
    "--frames,30,--xboard,--press,p1right@3-40,--state-out,${DIR}/first.sav"
    "--frames,20,--xboard,--press,p1right@1-10,--state-in,${DIR}/first.sav,--state-out,${DIR}/resumed.sav"
    "--frames,50,--xboard,--press,p1right@3-40,--state-out,${DIR}/straight.sav")
foreach(args IN LISTS runs)
    string(REPLACE "," ";" args "${args}")
    execute_process(COMMAND ${QUILLRUN} ${args} RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "quillrun ${args} exited with ${status}")
    endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/resumed.sav ${DIR}/straight.sav
                RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "the resumed run ends in another state than the uninterrupted one")
endif()
