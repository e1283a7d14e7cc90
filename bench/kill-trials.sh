#!/usr/bin/env bash
# Kills writers mid-save at random moments and counts what is left: whether
# the save file is ever torn, and how many temporary files outlive the kills
# and then the next successful save. Each trial starts `gloamdeep` (or piped
# `gloam play`) saving to tape over and over, kills it with SIGKILL after a
# random 0 to 30 ms, and checks that GSAVE is whole: the earlier file or a
# save of the same length.
#
# usage: bench/kill-trials.sh [TRIALS] [BUILD]   (default: 300 build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
trials=${1:-300}
build=${2:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for player in gloamdeep "gloam play"; do
  folder=$work/${player// /-}
  mkdir -p "$folder"
  cp "$build/play/glo1" "$folder/glo1"
  (cd "$folder" && printf 'save\ny\n' | "$build/gloamdeep" > /dev/null)
  size=$(stat -c %s "$folder/GSAVE")
  for ((n = 0; n < 2000; n++)); do printf 'save\ny\n'; done > "$folder/in"
  torn=0 left=0
  for ((i = 0; i < trials; i++)); do
    (cd "$folder" && exec $build/$player < in > /dev/null 2>&1) &
    pid=$!
    sleep "0.0$((RANDOM % 30))"
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
    [ "$(stat -c %s "$folder/GSAVE")" = "$size" ] || torn=$((torn + 1))
    stray=$(find "$folder" -name '.GSAVE.*' | wc -l)
    [ "$stray" -gt 0 ] && left=$((left + 1))
  done
  before=$(find "$folder" -name '.GSAVE.*' | wc -l)
  (cd "$folder" && printf 'save\ny\n' | $build/$player > /dev/null)
  after=$(find "$folder" -name '.GSAVE.*' | wc -l)
  printf '%-11s %5d kills: %d torn saves; %d kills left a temporary (%d at the end), %d after the next save\n' \
    "$player" "$trials" "$torn" "$left" "$before" "$after"
done
