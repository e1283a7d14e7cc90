#!/usr/bin/env bash
# The language server's figures, built in Release as bench/run.sh builds:
# a change to the demo checked and published (goal: under 50 ms), requests
# on the demo, two 4 MiB documents (goal: under 3 s each), and a check made
# stale by a newer change dropped. BENCH_BUILD (default build-bench) is the
# build directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DGLOAMDEEP_WERROR=ON > /dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target gloam_lspbench > "$build/lsp-bench-build.log" 2>&1 ||
  { cat "$build/lsp-bench-build.log"; exit 1; }
"$build/bench/gloam_lspbench" "$root/games/gloamdeep/gloamdeep.gloam"
