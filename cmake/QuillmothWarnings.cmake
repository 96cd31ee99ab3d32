# Warnings: the project's own files build free of them, and with QUILLMOTH_WERROR (CI turns it on
# in tools/run-tests.sh) any warning in them fails the build. The framework is not ours: its
# headers are system headers here, so they do not warn inside our files, and its module sources
# (compiled into our targets through the framework's interface libraries) never get -Werror.
# Included last, once every target exists.
get_property(quillmoth_targets DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
set(quillmoth_own_sources)
foreach(target IN LISTS quillmoth_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        continue()
    endif()
    target_include_directories(${target} SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
        string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" in_project)
        string(FIND "${path}" "${PROJECT_BINARY_DIR}/" in_build)
        if(in_project EQUAL 0 AND NOT in_build EQUAL 0 AND path MATCHES "\\.(c|cpp)$")
            list(APPEND quillmoth_own_sources "${path}")
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES quillmoth_own_sources)

if(QUILLMOTH_WERROR)
    set_property(SOURCE ${quillmoth_own_sources} APPEND PROPERTY COMPILE_OPTIONS -Werror)
endif()
