#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for SECONDS (default 60),
# one after the other, starting from the seed corpora in fuzz/corpus/<target>/.
#   fuzz/run-fuzzers.sh [SECONDS]
# Prints one line per target (runs, coverage, result) and "N passed, N failed"; exits non-zero when
# any target found something. New corpus entries, logs and crash inputs stay in build-fuzz/.
# A quick check that every target passes its seeds: cd build-fuzz && ctest -R '^fuzz_'
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
case "$seconds" in
'' | *[!0-9]*) echo "usage: fuzz/run-fuzzers.sh [SECONDS]" >&2; exit 2 ;;
esac

build=build-fuzz
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLITAC_FUZZ=ON \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
rm -f "$build.configure.log"
cmake --build "$build" --target splitac_fuzzers -j"$jobs" >/dev/null

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/cmake/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=offscreen

passed=0
failed=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    binary=$build/fuzz/$target
    work=$build/fuzz-work/$target
    mkdir -p "$work/corpus" "$work/artifacts"
    rm -f "$work/artifacts/"*
    log=$work/fuzz.log
    # New inputs go to the work corpus; the seeds are only read. One process, no forks.
    status=0
    "$binary" "$work/corpus" "$seeds" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n1 || true)
    artifact=$(ls "$work/artifacts/" 2>/dev/null | head -n1)
    if [ "$status" -eq 0 ] && [ -z "$artifact" ]; then
        result=ok
        passed=$((passed + 1))
    else
        result="FAILED (exit $status${artifact:+, input $work/artifacts/$artifact}; log $log)"
        failed=$((failed + 1))
    fi
    printf '%-28s runs: %-9s %-22s %s\n' "$target" "${runs:-?}" "${cov:-cov: ?}" "$result"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
