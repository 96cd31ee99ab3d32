#!/usr/bin/env bash
# Builds the fuzz targets (clang, AddressSanitizer, UBSan) and runs every one of them for a given
# time on its corpus and dictionary. Crashes, hangs, leaks and over-size allocations are kept as
# files in build-fuzz/findings/<target>/; the corpus a run grows is kept in build-fuzz/corpus/.
set -euo pipefail
usage="usage: tools/fuzz.sh [seconds] [target ...]
Builds the fuzz targets and runs each for <seconds> (default 60) with its seed corpus (written by
fuzz_seeds from files the plug-in writes) and dictionary, at most two at once. Exits non-zero when
any target found something; its inputs are in build-fuzz/findings/<target>/.
  targets                      fuzz_state fuzz_library_list fuzz_index_cache fuzz_audio_file
                               fuzz_update_document (default: all)
  QUILLMOTH_FUZZ_PARALLEL=<n>  targets run at once (default 2)
  QUILLMOTH_FUZZ_FRESH=1       start from the seeds only, not the corpus earlier runs grew
  QUILLMOTH_WERROR=ON          a warning in the project's own files fails the build
  QUILLMOTH_JOBS=<n>           parallel build jobs (default: all cores)"

seconds=60
if [ $# -gt 0 ]; then
    case "$1" in
        -h|--help) printf '%s\n' "$usage"; exit 0 ;;
        -*) printf 'fuzz.sh: unknown option %s\n%s\n' "$1" "$usage" >&2; exit 2 ;;
        *[!0-9]*|'') printf 'fuzz.sh: the time must be whole seconds: %s\n%s\n' "$1" "$usage" >&2; exit 2 ;;
    esac
    seconds="$1"
    shift
fi
all_targets=(fuzz_state fuzz_library_list fuzz_index_cache fuzz_audio_file fuzz_update_document)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
    [[ " ${all_targets[*]} " == *" $t "* ]] || { printf 'fuzz.sh: no target %s\n%s\n' "$t" "$usage" >&2; exit 2; }
done

source "$(dirname "$0")/build-env.sh"
cd "$repo_root"
cmake --preset fuzz -DQUILLMOTH_WERROR="${QUILLMOTH_WERROR:-OFF}" >/dev/null
cmake --build --preset fuzz -j "$jobs"

out="$repo_root/build-fuzz"
# The targets' private HOMEs go in a scratch folder of this run, removed however the run ends (a
# target that crashes cannot remove its own).
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quillmoth-fuzz-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
stop_targets() { local pids; pids="$(jobs -p)"; [ -z "$pids" ] || kill $pids 2>/dev/null; wait; }
trap 'stop_targets; exit 130' INT
trap 'stop_targets; exit 143' TERM
export TMPDIR="$scratch"
rm -rf "$out/seeds"
"$out/fuzz_seeds" "$out/seeds" >/dev/null

# Limits of a finding: 10 s for one input, 2 GB of memory, 512 MB in one allocation. Under the
# sanitizers and coverage a minute of audio decoded from a 64 KB MP3 takes about a second to analyse
# on a loaded machine, so the time limit leaves room for a slow one while still catching a hang.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
run_target() {
    local t="$1"
    local corpus="$out/corpus/$t" findings="$out/findings/$t" max_len=65536
    [ "$t" = fuzz_state ] && max_len=262144   # a saved state with a little edited audio is larger
    [ "${QUILLMOTH_FUZZ_FRESH:-0}" = "1" ] && rm -rf "$corpus"
    mkdir -p "$corpus" "$findings"
    # Run in the background: exec makes the job the fuzzer itself, so stopping the job stops it.
    exec "$out/$t" "$corpus" "$out/seeds/$t" -dict="$repo_root/tests/fuzz/$t.dict" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 -max_len="$max_len" \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$out/$t.log" 2>&1
}

declare -A status
running=0
for t in "${targets[@]}"; do
    run_target "$t" &
    status[$t]=$!
    running=$((running + 1))
    if [ "$running" -ge "${QUILLMOTH_FUZZ_PARALLEL:-2}" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

failed=0
for t in "${targets[@]}"; do
    # libFuzzer's last status line: executions, coverage (edges), features, corpus size and speed.
    summary="$(grep -E '^#[0-9]+' "$out/$t.log" | tail -1 || true)"
    found="$(find "$out/findings/$t" -type f | wc -l)"
    if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|FUZZ PROPERTY BROKEN' "$out/$t.log" || [ "$found" -gt 0 ]; then
        echo "$t: FOUND $found input(s) in $out/findings/$t (log $out/$t.log)"
        failed=1
    else
        echo "$t: ok  $summary"
    fi
done
exit "$failed"
