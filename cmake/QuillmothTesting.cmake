# GoogleTest suites, one executable per subsystem folder under tests/, run through CTest.
if(NOT QUILLMOTH_BUILD_TESTS)
    return()
endif()

enable_testing()
include(GoogleTest)

file(GLOB QUILLMOTH_TEST_SUPPORT CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/support/*.cpp")
add_library(quillmoth_test_support OBJECT ${QUILLMOTH_TEST_SUPPORT})
quillmoth_link_product(quillmoth_test_support)
target_include_directories(quillmoth_test_support PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(quillmoth_test_support PRIVATE GTest::gtest demopack_writer)

function(quillmoth_add_test_suite name dir)
    file(GLOB suite_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
    if(NOT suite_sources)
        return()
    endif()
    add_executable(${name} ${suite_sources} $<TARGET_OBJECTS:quillmoth_test_support>)
    quillmoth_link_product(${name})
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock demopack_writer PkgConfig::OPUSENC)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${dir} TIMEOUT 600)
endfunction()

quillmoth_add_test_suite(engine_tests engine)
# The inputs the fuzzers kept, read back by the ordinary suite.
set_property(SOURCE "${PROJECT_SOURCE_DIR}/tests/engine/SampleLoadingTest.cpp" "${PROJECT_SOURCE_DIR}/tests/engine/PluginStateTest.cpp"
    "${PROJECT_SOURCE_DIR}/tests/ui/UpdateNotifierTests.cpp"
    APPEND PROPERTY COMPILE_DEFINITIONS
    QUILLMOTH_FUZZ_FINDINGS="${PROJECT_SOURCE_DIR}/tests/fuzz/findings")
set_property(SOURCE "${PROJECT_SOURCE_DIR}/tests/engine/PluginStateTest.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    QUILLMOTH_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/engine/data")
set_property(SOURCE "${PROJECT_SOURCE_DIR}/tests/engine/ChainReferenceTest.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
    QUILLMOTH_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/engine/data")
quillmoth_add_test_suite(library_tests library)
quillmoth_add_test_suite(generation_tests generation)
quillmoth_add_test_suite(ui_tests ui)
target_link_libraries(ui_tests PRIVATE virtual_display)

# The X11 clipboard and drag-out need an X server: one CTest entry runs the suite, which starts a
# private Xvfb when DISPLAY is unset (each test skips with a message when no display can be had).
file(GLOB x11_test_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/x11/*.cpp")
add_executable(x11_tests ${x11_test_sources} $<TARGET_OBJECTS:quillmoth_test_support>)
quillmoth_link_product(x11_tests)
target_include_directories(x11_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests")
pkg_check_modules(X11_TEST REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(x11_tests PRIVATE GTest::gtest demopack_writer PkgConfig::OPUSENC PkgConfig::X11_TEST virtual_display)
add_test(NAME x11_clipboard_and_drag COMMAND x11_tests)
set_tests_properties(x11_clipboard_and_drag PROPERTIES LABELS x11 TIMEOUT 300)

# The real bundle, loaded and run by the headless host: what a DAW sees of it, a render with a
# running transport and MIDI, and a save and restore of its state. The state is a generated groove
# with an edited loop lane and every parameter moved: the restored instance must save the same
# bytes and sound the same. The build makes every target, the bundle included, before the tests run.
if(TARGET quillmoth_host AND TARGET quillmoth_demo AND TARGET quillmoth_demopack)
    set(QUILLMOTH_BUNDLE_DIR "$<TARGET_FILE_DIR:Quillmoth_VST3>/../..")
    set(host_groove_dir "${CMAKE_BINARY_DIR}/host_groove")
    add_test(NAME host_groove_pack COMMAND quillmoth_demopack "${host_groove_dir}/pack")
    set_tests_properties(host_groove_pack PROPERTIES LABELS host TIMEOUT 120 FIXTURES_SETUP host_pack)
    add_test(NAME host_groove_saved
        COMMAND quillmoth_demo --pack "${host_groove_dir}/pack" --bars 1 --out "${host_groove_dir}/groove.wav"
            --save-groove "${host_groove_dir}/groove.qmgroove" --edit-loop)
    set_tests_properties(host_groove_saved PROPERTIES
        LABELS host TIMEOUT 300 FIXTURES_REQUIRED host_pack FIXTURES_SETUP host_groove)

    add_test(NAME vst3_bundle_headless_host
        COMMAND quillmoth_host "${QUILLMOTH_BUNDLE_DIR}"
            --seconds 2 --bpm 124 --out "${CMAKE_BINARY_DIR}/host_render.wav"
            --state "${host_groove_dir}/groove.qmgroove" --vary-params
            --expect-params 54 --expect-name Quillmoth --expect-vendor Corvane
            --expect-inputs none --expect-outputs Output:2)
    set_tests_properties(vst3_bundle_headless_host PROPERTIES
        LABELS host TIMEOUT 300 FIXTURES_REQUIRED host_groove ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/host_home")
endif()

# The bundle's editor opened by the host with no display, its refresh running while it renders.
if(TARGET quillmoth_host)
    add_test(NAME vst3_bundle_editor_headless
        COMMAND quillmoth_host "${QUILLMOTH_BUNDLE_DIR}" --seconds 2 --editor)
    set_tests_properties(vst3_bundle_editor_headless PROPERTIES
        LABELS host TIMEOUT 300 ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/host_home")
endif()

# The bundle's window on screen in the host (a private Xvfb display when there is none), playing a
# groove generated from the demo pack, saved as a picture. Skipped where no display can be had.
if(TARGET quillmoth_host AND TARGET quillmoth_demo AND TARGET quillmoth_demopack)
    set(window_dir "${CMAKE_BINARY_DIR}/host_window")
    add_test(NAME host_window_demo_pack COMMAND quillmoth_demopack "${window_dir}/pack" 124)
    add_test(NAME host_window_groove
        COMMAND quillmoth_demo --pack "${window_dir}/pack" --bars 1 --out "${window_dir}/groove.wav"
            --save-groove "${window_dir}/groove.qmgroove")
    add_test(NAME vst3_bundle_editor_window
        COMMAND quillmoth_host "${QUILLMOTH_BUNDLE_DIR}" --seconds 2 --bpm 124
            --state "${window_dir}/groove.qmgroove" --png "${window_dir}/quillmoth_window.png")
    set_tests_properties(host_window_demo_pack PROPERTIES FIXTURES_SETUP host_window_pack)
    set_tests_properties(host_window_groove PROPERTIES FIXTURES_REQUIRED host_window_pack FIXTURES_SETUP host_window_groove)
    set_tests_properties(vst3_bundle_editor_window PROPERTIES FIXTURES_REQUIRED host_window_groove SKIP_RETURN_CODE 4
        ENVIRONMENT "HOME=${window_dir}/home")
    set_tests_properties(host_window_demo_pack host_window_groove vst3_bundle_editor_window PROPERTIES
        LABELS host TIMEOUT 300)
endif()

# The main job: GENERATE ALL on the demo pack and eight bars rendered through processBlock.
if(TARGET quillmoth_demo)
    add_test(NAME demo_generate_all_groove
        COMMAND quillmoth_demo --bars 8 --bpm 124 --out "${CMAKE_BINARY_DIR}/demo_groove.wav"
            --export-wav "${CMAKE_BINARY_DIR}/demo_export.wav" --export-midi "${CMAKE_BINARY_DIR}/demo_export.mid")
    set_tests_properties(demo_generate_all_groove PROPERTIES LABELS host TIMEOUT 600)
endif()

# The control gallery: every control drawn headless to PNG sheets for review by eye.
if(TARGET quillmoth_controls_gallery)
    add_test(NAME controls_gallery_pngs
        COMMAND quillmoth_controls_gallery --out "${CMAKE_BINARY_DIR}/controls-gallery")
    set_tests_properties(controls_gallery_pngs PROPERTIES LABELS ui TIMEOUT 120)
endif()

# The window with a generated groove, drawn headless to PNG files for review by eye.
if(TARGET quillmoth_window_snapshots)
    add_test(NAME window_snapshot_pngs
        COMMAND quillmoth_window_snapshots --out "${CMAKE_BINARY_DIR}/window-snapshots")
    set_tests_properties(window_snapshot_pngs PROPERTIES LABELS ui TIMEOUT 300)
endif()

# How the library reads a pack, file by file, against the values a producer expects: the demo
# pack, and made files shaped like real ones (one-shots a bar long, kit abbreviations, far tempos).
if(TARGET quillmoth_packscore AND TARGET quillmoth_demopack)
    set(score_dir "${CMAKE_BINARY_DIR}/pack_scores")
    add_test(NAME pack_score_demo_pack_written COMMAND quillmoth_demopack "${score_dir}/demo")
    set_tests_properties(pack_score_demo_pack_written PROPERTIES LABELS host TIMEOUT 120 FIXTURES_SETUP score_demo_pack)
    add_test(NAME pack_score_demo_pack
        COMMAND quillmoth_packscore "${score_dir}/demo" --expect "${PROJECT_SOURCE_DIR}/tests/packscore/demo_pack.tsv")
    set_tests_properties(pack_score_demo_pack PROPERTIES LABELS host TIMEOUT 300 FIXTURES_REQUIRED score_demo_pack)
    add_test(NAME pack_score_made_files
        COMMAND quillmoth_packscore "${score_dir}/made" --write-fixtures
            --expect "${PROJECT_SOURCE_DIR}/tests/packscore/made_pack.tsv")
    set_tests_properties(pack_score_made_files PROPERTIES LABELS host TIMEOUT 300)
endif()

# Every command-line tool answers --help and refuses options it does not know.
foreach(tool IN ITEMS quillmoth_demo quillmoth_demopack quillmoth_host quillmoth_controls_gallery
        quillmoth_window_snapshots quillmoth_packscore)
    if(TARGET ${tool})
        set(tool_dir "${CMAKE_BINARY_DIR}/tool_options/${tool}")
        file(MAKE_DIRECTORY "${tool_dir}")
        add_test(NAME ${tool}_options
            COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:${tool}> -DNAME=${tool}
                -P "${PROJECT_SOURCE_DIR}/cmake/CheckToolOptions.cmake"
            WORKING_DIRECTORY "${tool_dir}")
        set_tests_properties(${tool}_options PROPERTIES LABELS tools TIMEOUT 60)
    endif()
endforeach()

# The demo with a pack of one-shots only: GENERATE ALL finds no loop, says which lanes stayed
# empty, and still exports what there is (exit 0).
if(TARGET quillmoth_demo AND TARGET quillmoth_demopack)
    set(oneshot_dir "${CMAKE_BINARY_DIR}/demo_oneshots")
    add_test(NAME demo_oneshot_pack_written COMMAND quillmoth_demopack "${oneshot_dir}/pack")
    set_tests_properties(demo_oneshot_pack_written PROPERTIES LABELS host TIMEOUT 120 FIXTURES_SETUP demo_oneshot_written)
    add_test(NAME demo_oneshot_pack_without_loops COMMAND ${CMAKE_COMMAND} -E rm -rf "${oneshot_dir}/pack/Loops")
    set_tests_properties(demo_oneshot_pack_without_loops PROPERTIES
        LABELS host FIXTURES_REQUIRED demo_oneshot_written FIXTURES_SETUP demo_oneshot_pack)
    add_test(NAME demo_with_oneshots_only
        COMMAND quillmoth_demo --pack "${oneshot_dir}/pack" --bars 1 --out "${oneshot_dir}/groove.wav"
            --export-wav "${oneshot_dir}/export.wav" --export-midi "${oneshot_dir}/export.mid")
    set_tests_properties(demo_with_oneshots_only PROPERTIES LABELS host TIMEOUT 300 FIXTURES_REQUIRED demo_oneshot_pack)
endif()

# install-deps.sh run by a user who is not root on a machine without sudo.
add_test(NAME install_deps_without_sudo
    COMMAND ${CMAKE_COMMAND} -DSCRIPT=${PROJECT_SOURCE_DIR}/tools/install-deps.sh
        -P "${PROJECT_SOURCE_DIR}/cmake/CheckInstallDeps.cmake"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/tool_options")
set_tests_properties(install_deps_without_sudo PROPERTIES LABELS tools TIMEOUT 60)
