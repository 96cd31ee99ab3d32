# Run by CTest with -DTOOL=<program> -DNAME=<its name>: the program answers --help with its usage
# and success, and refuses an unknown option with a failure that names it. Runs in the current
# folder, so a tool that took an option for a path writes there and not into the source tree.
execute_process(COMMAND "${TOOL}" --help RESULT_VARIABLE help_result OUTPUT_VARIABLE help_out ERROR_VARIABLE help_err)
if(NOT help_result EQUAL 0 OR NOT help_out MATCHES "^usage: ${NAME}")
    message(FATAL_ERROR "${NAME} --help: exit ${help_result}, output:\n${help_out}${help_err}")
endif()

execute_process(COMMAND "${TOOL}" --no-such-option RESULT_VARIABLE bad_result OUTPUT_VARIABLE bad_out ERROR_VARIABLE bad_err)
if(bad_result EQUAL 0 OR NOT bad_err MATCHES "unknown option --no-such-option")
    message(FATAL_ERROR "${NAME} --no-such-option: exit ${bad_result}, output:\n${bad_out}${bad_err}")
endif()
