#!/usr/bin/env bash
# Builds the benchmarks in Release and prints one table of every figure, all
# measured in this one run.
#
# usage: bench/run.sh [DATABASE [CYCLE]]
#   DATABASE  the game database to play (default: the demo, build-bench/play/glo1)
#   CYCLE     the commands of one round of the session, repeated to 100,000
#             lines (default: bench/gloamdeep-session.txt, written for the demo)
# BENCH_BUILD (default build-bench) is the build directory; BENCH_REPEAT (3)
# the runs of each play measurement, of which the median counts;
# BENCH_FUZZ_SECONDS (10) how long fuzz/rates.sh runs each fuzz target, in
# BENCH_FUZZ_BUILD (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
repeat=${BENCH_REPEAT:-3}

# valgrind, for the instructions a command, where it is missing (without
# root it stays missing, and its row says so).
"$root/scripts/install-deps" bench || echo "bench/run.sh: valgrind could not be installed" >&2

# -O2, the level at which every figure in bench/README.md was measured, so
# that runs stay comparable.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGLOAMDEEP_WERROR=ON > /dev/null
jobs=$(nproc)
cmake --build "$build" -j "$jobs" --target gloamdeep_playbench > "$build/bench-build.log" 2>&1 ||
  { cat "$build/bench-build.log"; exit 1; }
have_bench=no
if cmake --build "$build" -j "$jobs" --target gloamdeep_bench >> "$build/bench-build.log" 2>&1; then have_bench=yes; fi
# The toolkit is measured where it builds, and left out where it does not yet.
gloam=
if cmake --build "$build" -j "$jobs" --target gloam >> "$build/bench-build.log" 2>&1; then gloam=$build/gloam; fi

database=${1:-$build/play/glo1}
cycle=${2:-$root/bench/gloamdeep-session.txt}
transcripts=
if [ -d "$root/games/gloamdeep/transcripts" ]; then transcripts=$root/games/gloamdeep/transcripts; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The session: the cycle again and again, to at least 100,000 commands.
lines=$(wc -l < "$cycle")
rounds=$(( (100000 + lines - 1) / lines ))
for ((i = 0; i < rounds; i++)); do cat "$cycle"; done > "$work/session.txt"

rows=$work/rows
"$build/bench/gloamdeep_playbench" --binary "$build/gloamdeep" --floor "$build/bench/gloamdeep_floor" \
  --shim "$build/bench/libgloamdeep_clock_shim.so" --database "$database" --session "$work/session.txt" \
  --work "$work/runs" --repeat "$repeat" ${gloam:+--gloam "$gloam"} \
  ${transcripts:+--transcripts "$transcripts"} > "$rows"

if [ "$have_bench" = yes ]; then
  # One benchmark per call: the CSV report wants the same counters on every row.
  csv() { "$build/bench/gloamdeep_bench" --session "$work/session.txt" --database "$database" \
            --benchmark_filter="$1" --benchmark_format=csv 2> /dev/null; }
  # A counter's value by its column name, from the CSV's header and one row.
  field() { awk -F, -v want="\"$1\"" 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
                                       { print $(col[want]) }'; }
  session=$(csv '^BM_Session$')
  allocs=$(csv '^BM_SessionAllocations')
  printf '%s\n' "$session" | field commands_per_s | awk '{ printf "ROW|in-process: commands/s|%\047d||\n", $1 }' >> "$rows"
  printf '%s\n' "$session" | field states_per_s |
    awk '{ printf "ROW|in-process: states/s (one core)|%\047d|>= 1,000,000|%s\n", $1, ($1 >= 1000000 ? "met" : "NOT MET") }' >> "$rows"
  printf '%s\n' "$session" | field states_per_command | awk '{ printf "ROW|in-process: states named per command|%.1f||\n", $1 }' >> "$rows"
  a=$(printf '%s\n' "$allocs" | field allocs_per_command)
  l=$(printf '%s\n' "$allocs" | field largest_alloc_bytes)
  v=$(printf '%s\n' "$allocs" | field live_after_run)
  awk -v a="$a" -v l="$l" -v v="$v" 'BEGIN {
    printf "ROW|in-process: allocations per command|%.2f (strings: the largest %d bytes; %d left alive)|strings only|%s\n",
           a, l, v, (l <= 1024 && v <= 1 ? "met" : "NOT MET") }' >> "$rows"
  keep=$(csv '^BM_KeepTheGame/')
  k0=$(printf '%s\n' "$keep" | awk 'NR == 1 || /KeepTheGame\/0/' | field us_per_command)
  k1=$(printf '%s\n' "$keep" | awk 'NR == 1 || /KeepTheGame\/1/' | field us_per_command)
  awk -v k="$k0" -v d="$k1" 'BEGIN {
    printf "ROW|gloam play: keeping the game and history a command|%.0f us (renamed; %.0f us flushed to the disk, as at exit)|< 1,000 us|%s\n",
           k, d, (k < 1000 ? "met" : "NOT MET") }' >> "$rows"
else
  echo "ROW|in-process benchmarks|not measured: Google Benchmark (libbenchmark-dev) is missing||" >> "$rows"
fi

# The fuzz targets' executions a second, from the fuzzers' own script.
fuzz_seconds=${BENCH_FUZZ_SECONDS:-10}
if [ -x "$root/fuzz/rates.sh" ]; then
  BUILD=${BENCH_FUZZ_BUILD:-$root/build-fuzz} "$root/fuzz/rates.sh" "$fuzz_seconds" 2> /dev/null | grep '^ROW|' >> "$rows" || true
else
  echo "ROW|fuzz rates|not measured: fuzz/rates.sh is not there||" >> "$rows"
fi

{
  echo "figure|value|goal|verdict"
  echo "------|-----|----|-------"
  grep '^ROW|' "$rows" | cut -d'|' -f2-
} | column -t -s'|'
echo
# The load average too: on a busy machine the fuzz rates, which are not ratios,
# fall five to nine times.
echo "machine: $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); load average $(cut -d' ' -f1-3 /proc/loadavg); database: $database"
