# What fuzz/run.sh and fuzz/rates.sh share: the targets, how they are built,
# and the options each one runs with. Sourced from the repository's root;
# `build` names the build folder and `jobs` the build jobs.

all_targets=(fuzz_play fuzz_restore fuzz_compile fuzz_image fuzz_lsp)

# Configures the fuzz build and builds the given targets, each on its own, so
# that one that does not build fails the run without keeping the others from
# running: `built` lists those that built, and the status is 1 if any did not.
# The standard library's functions are left out of the coverage counted (see
# fuzz/coverage-ignore.txt).
build_targets() {
  built=()
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize-coverage-ignorelist=$PWD/fuzz/coverage-ignore.txt" \
    -DGLOAMDEEP_SANITIZE=ON -DGLOAMDEEP_FUZZ=ON -DGLOAMDEEP_WERROR=ON -DBUILD_TESTING=OFF > /dev/null || return 1
  cmake --build "$build" -j "$jobs" --target demo_database > /dev/null || return 1
  local t status=0
  for t in "$@"; do
    if cmake --build "$build" -j "$jobs" --target "$t" > "$build/$t.build.log" 2>&1; then
      built+=("$t")
    else
      echo "== $t: DOES NOT BUILD; see $build/$t.build.log"
      status=1
    fi
  done
  return $status
}

# Per target: the longest input worth trying and a dictionary, if any.
max_len() {
  case $1 in
    fuzz_play) echo 16384 ;;
    fuzz_restore) echo 1024 ;;
    fuzz_compile) echo 32768 ;;
    fuzz_image) echo 13056 ;;
    fuzz_lsp) echo 32768 ;;
  esac
}
dictionary() {
  case $1 in
    fuzz_play) echo "-dict=fuzz/play.dict" ;;
    fuzz_restore | fuzz_image) echo "-dict=fuzz/image.dict" ;;
    fuzz_compile) echo "-dict=fuzz/source.dict" ;;
    fuzz_lsp) echo "-dict=fuzz/lsp.dict" ;;
  esac
}

# The options every fuzzing run of target $1 takes.
fuzz_options() {
  echo -max_len="$(max_len "$1")" $(dictionary "$1") -timeout=60 -rss_limit_mb=4096 -print_final_stats=1
}
