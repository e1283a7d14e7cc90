#!/usr/bin/env bash
# The explorer's figures on the demo, built in Release as bench/run.sh builds
# (build-bench/): commands tried a second on one core, the scaling on 8
# worker processes and the bytes a state, each search to the same 300,000
# states; then, with SECONDS, the whole search on every core for that long
# (the figures of bench/README.md come from a run of 600).
#
#   bench/explore.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGLOAMDEEP_WERROR=ON > /dev/null
cmake --build "$build" -j "${JOBS:-6}" --target gloam_explorebench > "$build/explore-build.log" 2>&1 ||
  { cat "$build/explore-build.log"; exit 1; }
"$build/bench/gloam_explorebench" --game "$root/games/gloamdeep/gloamdeep.gloam" ${1:+--run "$1"} |
  awk -F'|' '$1 == "ROW" { printf "%-55s %-40s %-14s %s\n", $2, $3, $4, $5 }'
