# The plug-in: one static library of all product code (target Quillmoth) plus the VST3 bundle.
juce_add_plugin(Quillmoth
    PRODUCT_NAME "Quillmoth"
    COMPANY_NAME "Corvane"
    PLUGIN_MANUFACTURER_CODE Vtrl
    PLUGIN_CODE VnRl
    FORMATS VST3
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    NEEDS_CURL TRUE
    VST3_CATEGORIES Instrument Synth
    COPY_PLUGIN_AFTER_BUILD FALSE)

set(QUILLMOTH_SOURCE_DIRS engine library generation ui/controls ui/editor platform)
set(QUILLMOTH_SOURCES)
foreach(dir IN LISTS QUILLMOTH_SOURCE_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND QUILLMOTH_SOURCES ${dir_sources})
endforeach()
target_sources(Quillmoth PRIVATE ${QUILLMOTH_SOURCES})
target_include_directories(Quillmoth PUBLIC "${PROJECT_SOURCE_DIR}")

target_compile_definitions(Quillmoth
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_USE_MP3AUDIOFORMAT=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
        QUILLMOTH_BUILD_NOTE="${PROJECT_VERSION}")

# Addresses that belong to whoever publishes the build. With no update address the plug-in never
# checks for a newer version.
set(QUILLMOTH_UPDATE_ENDPOINT "" CACHE STRING "HTTPS address of the update document (ending in versao.json); empty: no update check")
set(QUILLMOTH_DOWNLOAD_PAGE "" CACHE STRING "HTTPS page DOWNLOAD opens when the update document names none")
set(QUILLMOTH_SUPPORT_ADDRESS "Corvane support" CACHE STRING "Who users send their log to, as the load-failure card names them")
set_property(SOURCE "${PROJECT_SOURCE_DIR}/ui/controls/QuillmothUpdate.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    QUILLMOTH_UPDATE_ENDPOINT="${QUILLMOTH_UPDATE_ENDPOINT}" QUILLMOTH_DOWNLOAD_PAGE="${QUILLMOTH_DOWNLOAD_PAGE}")
set_property(SOURCE "${PROJECT_SOURCE_DIR}/ui/editor/ChannelRows.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    QUILLMOTH_SUPPORT_ADDRESS="${QUILLMOTH_SUPPORT_ADDRESS}")

find_package(Threads REQUIRED)
target_link_libraries(Quillmoth
    PRIVATE
        juce::juce_gui_basics
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        QuillmothArtwork
        PkgConfig::XCB
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags
        Threads::Threads
        PkgConfig::OPUSFILE
        ${CMAKE_DL_LIBS})

# Executables that reuse the plug-in's compiled code: same includes and definitions, no second
# compile of the JUCE modules.
function(quillmoth_link_product target)
    target_link_libraries(${target} PRIVATE Quillmoth)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Quillmoth,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Quillmoth,COMPILE_DEFINITIONS>)
endfunction()
