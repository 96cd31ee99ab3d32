# libFuzzer targets, one per reader of outside input, built only with QUILLMOTH_FUZZ (the fuzz
# preset); fuzz_seeds writes their seed corpora from files the plug-in writes itself.
if(NOT QUILLMOTH_FUZZ)
    return()
endif()

if(NOT TARGET PkgConfig::OPUSENC)
    pkg_check_modules(OPUSENC REQUIRED IMPORTED_TARGET libopusenc)
endif()

add_custom_target(quillmoth_fuzzers)
file(GLOB QUILLMOTH_FUZZ_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp")
foreach(source IN LISTS QUILLMOTH_FUZZ_SOURCES)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    quillmoth_link_product(${name})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    if(name STREQUAL "fuzz_seeds")
        target_link_libraries(${name} PRIVATE demopack_writer PkgConfig::OPUSENC)
    else()
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    endif()
    add_dependencies(quillmoth_fuzzers ${name})
endforeach()
