#!/usr/bin/env bash
# Measures each fuzz target's executions a second in one process: builds the
# fuzz build as fuzz/run.sh does (or reuses it), then runs each target alone
# for SECONDS (default 20), from its kept corpus only, into a fresh folder.
# Prints one row a target in the format of bench/run.sh's table:
#
#   ROW|fuzz NAME: execs/s (one process)|VALUE|>= GOAL|met (or NOT MET)
#
#   fuzz/rates.sh [SECONDS]
#
# Environment: BUILD (build folder, default build-fuzz), JOBS (build jobs).
# The build's own output goes to BUILD/rates-build.log. Exit status 1 only
# when nothing could be built or measured; a goal not met is a row, not a
# failure.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${BUILD:-build-fuzz}
jobs=${JOBS:-$(nproc)}
. fuzz/targets.sh

goal() {
  case $1 in
    fuzz_play) echo 500 ;;
    fuzz_restore) echo 5000 ;;
    fuzz_compile) echo 2000 ;;
    fuzz_image) echo 200 ;;
    fuzz_lsp) echo 500 ;;
  esac
}

mkdir -p "$build"
build_targets "${all_targets[@]}" > "$build/rates-build.log" 2>&1
status=0
for t in "${all_targets[@]}"; do
  name=${t#fuzz_}
  if [[ " ${built[*]} " != *" $t "* ]]; then
    echo "ROW|fuzz $name: execs/s (one process)|not measured: does not build (see $build/$t.build.log)|>= $(goal "$t" | awk '{ printf "%\047d", $1 }')|NOT MET"
    status=1
    continue
  fi
  work=$(mktemp -d)
  log=$work/log
  "$build/fuzz/$t" -max_total_time="$seconds" $(fuzz_options "$t") -artifact_prefix="$work/" \
    "$work" "fuzz/corpus/$name" > "$log" 2>&1
  rate=$(awk '/stat::average_exec_per_sec:/ { print $2 }' "$log")
  if [ -z "$rate" ]; then
    echo "ROW|fuzz $name: execs/s (one process)|not measured: the run failed|>= $(goal "$t" | awk '{ printf "%\047d", $1 }')|NOT MET"
    status=1
  else
    awk -v name="$name" -v rate="$rate" -v goal="$(goal "$t")" 'BEGIN {
      printf "ROW|fuzz %s: execs/s (one process)|%\047d|>= %\047d|%s\n", name, rate, goal, (rate >= goal ? "met" : "NOT MET") }'
  fi
  rm -rf "$work"
done
exit $status
