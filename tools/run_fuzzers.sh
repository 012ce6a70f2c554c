#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a while: run_fuzzers.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=${2:-60}
status=0
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "== $name ($seconds s)"
  "$target" -max_total_time="$seconds" -max_len=65536 "$corpus" || status=1
done
exit $status
