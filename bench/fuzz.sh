#!/usr/bin/env bash
# Runs the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer
# with clang's libFuzzer, and prints for each target the executions made and
# the crashes found.
#
#   bench/fuzz.sh [RUNS [TARGET...]]
#
# RUNS is the number of executions for each target (default 1000000), shared
# among FF_JOBS workers (default: every core). TARGET is formatter or
# key_decoder (default: both). The build is in build-fuzz/; each target's
# corpus grows in build-fuzz/corpus/TARGET, seeded from tests/fuzz/corpus/.
# A crash, a timeout (10 s) or running out of memory stops that worker; the
# input is kept in build-fuzz/crashes/TARGET/ and copied to
# tests/fuzz/corpus/TARGET/, where the ordinary build's ctest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
. ./tools.sh
ff_require_packages "${FF_BUILD_PACKAGES[@]}" "${FF_TEST_PACKAGES[@]}" "${FF_FUZZ_PACKAGES[@]}"

runs=${1:-1000000}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(formatter key_decoder)
jobs=$(ff_jobs)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIOFRAME_SANITIZE=ON \
  -DFOLIOFRAME_FUZZ=ON -DFOLIOFRAME_TESTS=ON -DFOLIOFRAME_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/%/_fuzz}" >/dev/null

status=0
for target in "${targets[@]}"; do
  # Absolute paths: a target may change its current directory.
  corpus=$PWD/build-fuzz/corpus/$target
  crashes=$PWD/build-fuzz/crashes/$target
  logs=$PWD/build-fuzz/logs/$target
  mkdir -p "$corpus" "$crashes" "$logs"
  rm -f "$logs"/*.log
  each=$(((runs + jobs - 1) / jobs))
  start=$(date +%s)
  for ((worker = 0; worker < jobs; worker++)); do
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$PWD/build-fuzz/${target}_fuzz" -runs="$each" -seed=$((start + worker)) -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "$PWD/tests/fuzz/corpus/$target" >"$logs/$worker.log" 2>&1 &
  done
  wait || true
  seconds=$(($(date +%s) - start))
  executions=$(cat "$logs"/*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{n += $1} END {print n + 0}')
  found=$(find "$crashes" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) |
    wc -l)
  for file in $(find "$crashes" -type f); do
    cp -n "$file" "tests/fuzz/corpus/$target/"
  done
  printf '%s: %d executions, %d crashes (%d workers, %d s, %d executions/s)\n' "$target" "$executions" \
    "$found" "$jobs" "$seconds" $((executions / (seconds > 0 ? seconds : 1)))
  [ "$found" -eq 0 ] || status=1
done
exit $status
