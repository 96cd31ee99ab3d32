# The window's artwork: SVG sources in assets/, rendered to PNG by a build-time tool and embedded
# as binary data (namespace QuillmothArtwork) in the product library.
juce_add_console_app(quillmoth_artwork PRODUCT_NAME quillmoth_artwork)
target_sources(quillmoth_artwork PRIVATE "${PROJECT_SOURCE_DIR}/tools/artwork/quillmoth_artwork.cpp")
target_compile_definitions(quillmoth_artwork PRIVATE JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_DISPLAY_SPLASH_SCREEN=0)
target_link_libraries(quillmoth_artwork PRIVATE juce::juce_gui_basics juce::juce_recommended_config_flags)

set(artwork_manifest "${PROJECT_SOURCE_DIR}/assets/artwork.txt")
set(artwork_folder "${CMAKE_BINARY_DIR}/artwork")
set(artwork_code "${CMAKE_BINARY_DIR}/juce_binarydata_QuillmothArtwork/JuceLibraryCode")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${artwork_manifest}")

file(STRINGS "${artwork_manifest}" artwork_lines REGEX "^image ")
set(artwork_pngs)
set(artwork_list "")
set(artwork_code_files)
set(index 0)
foreach(line IN LISTS artwork_lines)
    string(REGEX REPLACE "^image +([^ ]+).*" "\\1" name "${line}")
    list(APPEND artwork_pngs "${artwork_folder}/${name}.png")
    string(APPEND artwork_list "${artwork_folder}/${name}.png\n")
    math(EXPR index "${index} + 1")
    list(APPEND artwork_code_files "${artwork_code}/BinaryData${index}.cpp")
endforeach()
file(GLOB artwork_svgs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*.svg")
file(MAKE_DIRECTORY "${artwork_code}")
file(WRITE "${artwork_code}/input_file_list" "${artwork_list}")

add_custom_command(OUTPUT ${artwork_code_files} "${artwork_code}/QuillmothArtwork.h"
    COMMAND quillmoth_artwork "${artwork_manifest}" "${PROJECT_SOURCE_DIR}/assets" "${artwork_folder}"
    COMMAND juce::juceaide binarydata QuillmothArtwork QuillmothArtwork.h "${artwork_code}" "${artwork_code}/input_file_list"
    DEPENDS quillmoth_artwork "${artwork_manifest}" ${artwork_svgs}
    COMMENT "Rendering the window artwork"
    VERBATIM)

add_library(QuillmothArtwork STATIC ${artwork_code_files})
target_include_directories(QuillmothArtwork INTERFACE "${artwork_code}")
target_compile_features(QuillmothArtwork PRIVATE cxx_std_17)
set_target_properties(QuillmothArtwork PROPERTIES POSITION_INDEPENDENT_CODE ON)
