# Build-wide options and compiler settings.
option(QUILLMOTH_BUILD_TESTS "Build the GoogleTest suites" ON)
option(QUILLMOTH_BUILD_BENCH "Build the Google Benchmark programs" ON)
option(QUILLMOTH_TSAN "Build with ThreadSanitizer" OFF)
option(QUILLMOTH_FUZZ "Build the libFuzzer targets of tests/fuzz (clang, AddressSanitizer, UBSan)" OFF)
# Warnings as errors in the project's own files, never the framework's (cmake/QuillmothWarnings.cmake).
option(QUILLMOTH_WERROR "Fail the build on any warning in the project's own files (CI: tools/run-tests.sh)" OFF)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

find_program(QUILLMOTH_CCACHE ccache)
if(QUILLMOTH_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${QUILLMOTH_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QUILLMOTH_CCACHE}")
endif()

if(QUILLMOTH_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()

