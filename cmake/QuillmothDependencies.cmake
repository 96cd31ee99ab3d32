# JUCE from Debian's juce-modules-source, plus the system codecs its audio formats use.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE uses the system FLAC and Ogg Vorbis but does not link them.
pkg_check_modules(SYS_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
target_link_libraries(juce_audio_formats INTERFACE PkgConfig::SYS_CODECS)

# Opus decoding for our own read-only Opus format (JUCE 7 has none).
pkg_check_modules(OPUSFILE REQUIRED IMPORTED_TARGET opusfile)

# The file clipboard talks to the X server itself (the framework's clipboard serves only text).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

if(QUILLMOTH_BUILD_TESTS)
    find_package(GTest REQUIRED)
    # Tests encode their own Opus fixtures.
    pkg_check_modules(OPUSENC REQUIRED IMPORTED_TARGET libopusenc)
endif()
if(QUILLMOTH_BUILD_BENCH)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        set(QUILLMOTH_BUILD_BENCH OFF)
    endif()
endif()
