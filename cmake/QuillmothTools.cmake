# Command-line tools in tools/: one program per file, each linking the product library.
# The demo pack writer is shared by the tools and the tests.
add_library(demopack_writer STATIC "${PROJECT_SOURCE_DIR}/tools/demopack/DemoPackWriter.cpp"
    "${PROJECT_SOURCE_DIR}/tools/demopack/DemoSession.cpp")
quillmoth_link_product(demopack_writer)
target_include_directories(demopack_writer PUBLIC "${PROJECT_SOURCE_DIR}/tools")

file(GLOB QUILLMOTH_TOOL_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/*.cpp")
foreach(source IN LISTS QUILLMOTH_TOOL_SOURCES)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    quillmoth_link_product(${name})
    target_link_libraries(${name} PRIVATE demopack_writer)
endforeach()
