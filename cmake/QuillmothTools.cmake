# Command-line tools in tools/: one program per file, each linking the product library.
file(GLOB QUILLMOTH_TOOL_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/*.cpp")
foreach(source IN LISTS QUILLMOTH_TOOL_SOURCES)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}")
    quillmoth_link_product(${name})
endforeach()
