# Any argument list ends with exit code 0, no output, and nothing written.
# Arguments within one list are separated by "|".
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(argument_lists "<none>" "patchcopy" "-x|--help|/?" "a b|c\"d|last" "-cbauth|cis-oidc://x")
foreach(printable IN LISTS argument_lists)
    set(arguments "")
    if(NOT printable STREQUAL "<none>")
        string(REPLACE "|" ";" arguments "${printable}")
    endif()
    execute_process(COMMAND "${PROGRAM}" ${arguments}
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out STREQUAL "" OR NOT err STREQUAL "")
        message(FATAL_ERROR "arguments [${printable}]: exit '${result}', stdout '${out}', stderr '${err}'")
    endif()
endforeach()
file(GLOB left_behind "${WORK_DIR}/*")
if(left_behind)
    message(FATAL_ERROR "the stub wrote files: ${left_behind}")
endif()
