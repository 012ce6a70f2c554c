#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while, side by side:
#   run_fuzzers.sh BUILD_DIR SECONDS [JOBS]
# Each target starts from its seeds in fuzz/corpus/<name> and keeps what it finds in
# BUILD_DIR/corpus/<name>; its log, with the executions and coverage at the end, goes to
# BUILD_DIR/fuzz-logs/<name>.log. A crash, hang (-timeout), leak or broken check fails the run.
set -euo pipefail
build=$1
seconds=${2:-60}
jobs=${3:-$(( $(nproc) > 4 ? $(nproc) - 3 : 1 ))}
seeds="$(cd "$(dirname "$0")/.." && pwd)/fuzz/corpus"
mkdir -p "$build/fuzz-logs"

run_one() {
  local target=$1 name
  name=$(basename "$target")
  name=${name#fuzz_}
  mkdir -p "$build/corpus/$name" "$build/fuzz-artifacts/$name"
  if "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name/" \
      "$build/corpus/$name" "$seeds/$name" >"$build/fuzz-logs/$name.log" 2>&1; then
    echo "ok    $name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/fuzz-logs/$name.log" | tail -1)"
  else
    echo "FAIL  $name (see $build/fuzz-logs/$name.log)"
    return 1
  fi
}
export -f run_one
export build seconds seeds

ls "$build"/fuzz_* | xargs -P "$jobs" -I{} bash -c 'run_one {}'
