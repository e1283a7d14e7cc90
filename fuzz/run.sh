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
all=(fuzz_play fuzz_restore fuzz_compile fuzz_image)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLOAMDEEP_SANITIZE=ON -DGLOAMDEEP_FUZZ=ON -DGLOAMDEEP_WERROR=ON -DBUILD_TESTING=OFF > /dev/null || exit 1
cmake --build "$build" -j "$jobs" --target demo_database > /dev/null || exit 1
# Each target on its own, so that one that does not build fails the run
# without keeping the others from running.
failed=0
built=()
for t in "${targets[@]}"; do
  if cmake --build "$build" -j "$jobs" --target "$t" > "$build/$t.build.log" 2>&1; then
    built+=("$t")
  else
    echo "== $t: DOES NOT BUILD; see $build/$t.build.log"
    failed=1
  fi
done
[ ${#built[@]} -gt 0 ] || exit $failed

# Per target: the longest input worth trying and a dictionary, if any.
max_len() {
  case $1 in
    fuzz_play) echo 16384 ;;
    fuzz_restore) echo 1024 ;;
    fuzz_compile) echo 32768 ;;
    fuzz_image) echo 13056 ;;
  esac
}
dictionary() {
  case $1 in
    fuzz_play | fuzz_restore) echo "-dict=fuzz/play.dict" ;;
    fuzz_compile) echo "-dict=fuzz/source.dict" ;;
  esac
}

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
  "$bin" -max_total_time="$seconds" -max_len="$(max_len "$t")" $(dictionary "$t") -timeout=60 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "${extra[@]}" \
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
