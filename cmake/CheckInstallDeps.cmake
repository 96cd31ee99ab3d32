# Run by CTest with -DSCRIPT=<tools/install-deps.sh>, in a scratch folder: a user who is not root,
# on a machine without sudo and with every package missing, is told the exact command root must run
# and gets a failure, and nothing is installed.
set(bin "${CMAKE_CURRENT_BINARY_DIR}/bin")
file(REMOVE_RECURSE "${bin}")
file(MAKE_DIRECTORY "${bin}")
file(WRITE "${bin}/id" "#!/bin/sh\necho 1000\n")
file(WRITE "${bin}/dpkg-query" "#!/bin/sh\nexit 1\n")
file(WRITE "${bin}/apt-get" "#!/bin/sh\ntouch \"${bin}/apt-get-ran\"\n")
file(CHMOD "${bin}/id" "${bin}/dpkg-query" "${bin}/apt-get" PERMISSIONS OWNER_READ OWNER_EXECUTE)
foreach(tool IN ITEMS dirname grep)
    find_program(real_${tool} ${tool} REQUIRED)
    file(CREATE_LINK "${real_${tool}}" "${bin}/${tool}" SYMBOLIC)
endforeach()
find_program(bash bash REQUIRED)

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PATH=${bin}" "${bash}" "${SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0 OR EXISTS "${bin}/apt-get-ran"
        OR NOT err MATCHES "sudo is not installed"
        OR NOT err MATCHES "\n    apt-get update && apt-get install -y --no-install-recommends build-essential [^\n]* clang-14 libclang-rt-14-dev\n")
    message(FATAL_ERROR "install-deps.sh without sudo: exit ${result}, output:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${bin}")
