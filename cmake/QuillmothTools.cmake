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

# A private X display (Xvfb) and window grabs, for the host's window picture and the on-screen tests.
find_package(X11 REQUIRED)
add_library(virtual_display STATIC "${PROJECT_SOURCE_DIR}/tools/display/VirtualDisplay.cpp"
    "${PROJECT_SOURCE_DIR}/tools/display/XvfbServer.cpp")
quillmoth_link_product(virtual_display)
target_include_directories(virtual_display PUBLIC "${PROJECT_SOURCE_DIR}/tools")
target_link_libraries(virtual_display PUBLIC X11::X11)
target_link_libraries(quillmoth_host PRIVATE virtual_display)
# The host's options, its steps (render, state check, window load) and their helpers.
target_sources(quillmoth_host PRIVATE "${PROJECT_SOURCE_DIR}/tools/host/WindowLoad.cpp"
    "${PROJECT_SOURCE_DIR}/tools/host/PluginChecks.cpp" "${PROJECT_SOURCE_DIR}/tools/host/StateComparison.cpp"
    "${PROJECT_SOURCE_DIR}/tools/host/HostOptions.cpp" "${PROJECT_SOURCE_DIR}/tools/host/PluginSummary.cpp"
    "${PROJECT_SOURCE_DIR}/tools/host/PluginRender.cpp" "${PROJECT_SOURCE_DIR}/tools/host/StateRoundTrip.cpp"
    "${PROJECT_SOURCE_DIR}/tools/host/WindowLoadReporting.cpp")
