# Google Benchmark programs: one per file in bench/.
if(NOT QUILLMOTH_BUILD_BENCH)
    return()
endif()

file(GLOB QUILLMOTH_BENCH_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/bench/*.cpp")
foreach(source IN LISTS QUILLMOTH_BENCH_SOURCES)
    get_filename_component(name "${source}" NAME_WE)
    add_executable(bench_${name} "${source}")
    quillmoth_link_product(bench_${name})
    target_include_directories(bench_${name} PRIVATE "${PROJECT_SOURCE_DIR}/bench")
    target_link_libraries(bench_${name} PRIVATE benchmark::benchmark benchmark::benchmark_main demopack_writer)
endforeach()
