# Runs PROGRAM (with the arguments in ARGS, a list) with TMPDIR set to an empty folder DIR and
# fails when the program fails or leaves anything in the folder.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
set(ENV{TMPDIR} ${DIR})
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
file(GLOB left ${DIR}/*)
if(left)
    message(FATAL_ERROR "${PROGRAM} left in the temporary folder: ${left}")
endif()
file(REMOVE_RECURSE ${DIR})
