#!/usr/bin/env bash
# Builds everything (plug-in, tests, tools, benchmarks), runs every test through CTest, then every
# fuzz target for a bounded time.
set -euo pipefail
source "$(dirname "$0")/script-options.sh"
take_no_arguments "usage: tools/run-tests.sh
Builds everything and runs every test through CTest, the threaded suites also under ThreadSanitizer,
then every fuzz target for a bounded time on its seeds. A warning in the project's own files fails
the build.
  QUILLMOTH_TEST_BUILD=<dir>   build folder (default build)
  QUILLMOTH_SKIP_TSAN=1        skip the ThreadSanitizer runs
  QUILLMOTH_SKIP_FUZZ=1        skip the bounded fuzz run
  QUILLMOTH_FUZZ_SECONDS=<n>   seconds per fuzz target (default 30)
  QUILLMOTH_JOBS=<n>           parallel jobs (default: all cores)" "$@"
source "$(dirname "$0")/build-env.sh"
cd "$repo_root"

build_dir="${QUILLMOTH_TEST_BUILD:-build}"
# A warning in the project's own files fails the main build and the fuzz build (tools/fuzz.sh reads
# QUILLMOTH_WERROR); the framework's files are exempt.
export QUILLMOTH_WERROR=ON
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMOTH_WERROR=ON
cmake --build "$build_dir" -j "$jobs"

# Everything the tests make in the temporary folder goes in a folder of this run, removed however
# the run ends: a test that crashes or is stopped cannot remove its own.
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillmoth-run-tests-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export TMPDIR="$scratch"

# The threaded parts under ThreadSanitizer: the engine (snapshot hand-off, workers, renderer), the
# generation worker with its parallel jobs, and library indexing. Skip with QUILLMOTH_SKIP_TSAN=1.
if [ "${QUILLMOTH_SKIP_TSAN:-0}" != "1" ]; then
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan -j "$jobs" --target engine_tests generation_tests library_tests
    export TSAN_OPTIONS="halt_on_error=1"
    (cd build-tsan \
        && ./engine_tests --gtest_brief=1 \
        && ./generation_tests --gtest_brief=1 \
        && ./library_tests --gtest_brief=1 \
               --gtest_filter='LibraryIndexing*:PackList*:DemoPackIndexing*:ModulePinning*')
    unset TSAN_OPTIONS
fi

(cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 900)

# Every reader of outside input fuzzed for a bounded time from its seeds alone, so a regression in
# a reader is caught (tools/fuzz.sh; its findings are kept in build-fuzz/findings).
if [ "${QUILLMOTH_SKIP_FUZZ:-0}" != "1" ]; then
    QUILLMOTH_FUZZ_FRESH=1 tools/fuzz.sh "${QUILLMOTH_FUZZ_SECONDS:-30}"
fi
