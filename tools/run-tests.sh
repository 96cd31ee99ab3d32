#!/usr/bin/env bash
# Builds everything (plug-in, tests, tools, benchmarks) and runs every test through CTest.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
cd "$repo_root"

build_dir="${QUILLMOTH_TEST_BUILD:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j "$jobs"

# The lock-free snapshot hand-off under ThreadSanitizer (skip with QUILLMOTH_SKIP_TSAN=1).
if [ "${QUILLMOTH_SKIP_TSAN:-0}" != "1" ]; then
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan -j "$jobs" --target engine_tests
    (cd build-tsan && TSAN_OPTIONS="halt_on_error=1" ./engine_tests --gtest_brief=1 \
        --gtest_filter='SnapshotHandoff.*:BufferReleasePool.*')
fi

(cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
