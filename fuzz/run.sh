#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), replays every input kept in fuzz/corpus/NAME/
# (NAME is the target without "fuzz_": seeds and regression inputs), then
# fuzzes each target for SECONDS (default 60; 0 replays only).
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# Environment: BUILD (build folder, default build-fuzz), JOBS (build jobs),
# PARALLEL=1 to fuzz all targets at the same time, WORKERS=N for N processes
# per target, and with them KEEP_GOING=1 to go on after a crash. New inputs
# go to BUILD/corpus/TARGET, crashes to BUILD/findings/; the repository's
# corpus is only read. Exit status 1 when a kept input fails or anything was
# found.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${BUILD:-build-fuzz}
jobs=${JOBS:-$(nproc)}
workers=${WORKERS:-1}
targets=("$@")
. fuzz/targets.sh
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")

failed=0
build_targets "${targets[@]}" || failed=1
[ ${#built[@]} -gt 0 ] || exit 1

mkdir -p "$build/findings"
run_one() {
  local t=$1 bin="$build/fuzz/$1" seeds="fuzz/corpus/${1#fuzz_}" work="$build/corpus/$1" log="$build/findings/$1.log"
  mkdir -p "$work"
  echo "== $t: replaying $(ls "$seeds" | wc -l) kept inputs"
  if ! "$bin" -runs=0 -timeout=60 -rss_limit_mb=4096 "$seeds" > "$log" 2>&1; then
    echo "== $t: a kept input FAILS; see $log"
    return 1
  fi
  [ "$seconds" -gt 0 ] || return 0
  echo "== $t: fuzzing for ${seconds}s"
  local extra=() before
  before=$(ls "$build/findings" | grep -cE "^$t-(crash|leak|oom|timeout)-" || true)
  [ "$workers" -gt 1 ] && extra=(-fork="$workers" -ignore_crashes="${KEEP_GOING:-0}")
  "$bin" -max_total_time="$seconds" $(fuzz_options "$t") -artifact_prefix="$build/findings/$t-" "${extra[@]}" \
    "$work" "$seeds" >> "$log" 2>&1
  local status=$?
  local found
  found=$(( $(ls "$build/findings" | grep -cE "^$t-(crash|leak|oom|timeout)-" || true) - before ))
  [ "$found" -gt 0 ] && status=1
  grep -E '^#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb|cov:' "$log" | tail -3
  if [ $status -ne 0 ]; then
    echo "== $t: FOUND A FAULT ($found new inputs); see $log and $build/findings/"
    return 1
  fi
  echo "== $t: no finding"
}

if [ "${PARALLEL:-0}" = 1 ]; then
  pids=()
  for t in "${built[@]}"; do run_one "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
else
  for t in "${built[@]}"; do run_one "$t" || failed=1; done
fi
exit $failed
