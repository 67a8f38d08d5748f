#!/usr/bin/env bash
# scripts/benchsmoke against stand-in benchmark programs: a clean one passes; one that reports
# an error while exiting 0, and one that exits non-zero, each fail the run and are named.
set -euo pipefail
source=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/clean/bench" "$work/mixed/bench"
cat >"$work/clean/bench/bench_good" <<'PROGRAM'
#!/bin/sh
echo "BM_Good 1 us 1 us 1000"
PROGRAM
cp "$work/clean/bench/bench_good" "$work/mixed/bench/bench_good"
cat >"$work/mixed/bench/bench_skipped" <<'PROGRAM'
#!/bin/sh
echo "BM_Display ERROR OCCURRED: 'no time-code display'"
PROGRAM
cat >"$work/mixed/bench/bench_crashed" <<'PROGRAM'
#!/bin/sh
exit 3
PROGRAM
chmod +x "$work"/*/bench/bench_*

expect() {  # expect <what> <text> <output>
  if ! grep -qxF -- "$2" <<<"$3"; then
    echo "FAIL: $1: no line \"$2\" in:" >&2
    echo "$3" >&2
    exit 1
  fi
}

out=$(bash "$source/scripts/benchsmoke" "$work/clean" 2>&1) || { echo "FAIL: the clean run failed: $out" >&2; exit 1; }
expect "clean run" "benchsmoke: all 1 benchmarks ran clean" "$out"

if out=$(bash "$source/scripts/benchsmoke" "$work/mixed" 2>&1); then
  echo "FAIL: a run with failing benchmarks passed: $out" >&2
  exit 1
fi
out=$(sed -E 's/after [0-9]+ s/after N s/' <<<"$out")  # the seconds depend on the machine's load
expect "error reported" "benchsmoke: bench_skipped FAILED (reported: ERROR OCCURRED: 'no time-code display' ) after N s; its output: $work/mixed/benchsmoke/bench_skipped.log" "$out"
expect "non-zero exit" "benchsmoke: bench_crashed FAILED (exited with 3) after N s; its output: $work/mixed/benchsmoke/bench_crashed.log" "$out"
expect "summary" "benchsmoke: 2 of 3 benchmarks failed: bench_crashed bench_skipped" "$out"
echo "benchsmoke check passed"
