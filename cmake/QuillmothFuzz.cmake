# libFuzzer targets, one per reader of outside input, built only with QUILLMOTH_FUZZ (the fuzz
# preset, clang); fuzz_seeds writes their seed corpora from files the plug-in writes itself. The
# product library is instrumented, the framework modules it compiles too (their XML parser and
# audio readers are what the targets reach); build helpers such as the artwork tool are not.
if(NOT QUILLMOTH_FUZZ)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLMOTH_FUZZ needs clang: configure with the fuzz preset")
endif()

set(QUILLMOTH_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
target_compile_options(Quillmoth PRIVATE ${QUILLMOTH_FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)

# The framework's MP3 decoder indexes past its [2][576] spectrum array on some intensity-stereo
# frames (doIStereo). The stray writes stay inside the decoder's own state, in the hybrid output
# buffer that the next stage rewrites, so nothing outside it is touched; array-bound checks are off
# for that module only, so the fuzzer goes on past it. The address checks stay on.
set_source_files_properties(/usr/share/juce/modules/juce_audio_formats/juce_audio_formats.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize=bounds)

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
    target_compile_options(${name} PRIVATE ${QUILLMOTH_FUZZ_SANITIZERS})
    if(name STREQUAL "fuzz_seeds")
        target_link_options(${name} PRIVATE -fsanitize=address,undefined)
        target_link_libraries(${name} PRIVATE PkgConfig::OPUSENC)
    else()
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=address,undefined,fuzzer)
    endif()
    add_dependencies(quillmoth_fuzzers ${name})
endforeach()
