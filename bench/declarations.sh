#!/usr/bin/env bash
# What each kind of declaration costs the compiler: for each, a source of
# nothing but that declaration, repeated to just under 4 MiB (the most
# `gloam` reads), is built, and the time and peak resident memory printed.
# Such a game never fits 13,056 bytes; the figure is what refusing it costs.
#
# usage: bench/declarations.sh [GLOAM]   (default: build/gloam)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
gloam=${1:-$root/build/gloam}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

limit=$((4 * 1024 * 1024))
# One declaration a line (a rule: three, a block of cases: five, an object
# with a description: two), N its number.
kinds=(
  'location:location lN "in place N."'
  'object:object oN "a thing"'
  'word:word wN "wN"'
  'direction:direction dN "dN"'
  'flag:flag fN'
  'flag with a value:flag fN = 1'
  'attribute:attribute aN'
  'message:message mN "text N"'
  'rule:on *\n  if at nowhere\n  message "m"'
  'block of cases:on *\n  when at nowhere\n    message "m"\n  otherwise\n    message "n"'
  'described object:object oN "a thing"\n  description "Plain."'
)
printf '%-18s %12s %8s %10s\n' kind declarations seconds 'peak MiB'
for entry in "${kinds[@]}"; do
  name=${entry%%:*}
  line=${entry#*:}
  python3 - "$line" "$limit" "$work/game.gloam" > "$work/count" <<'PY'
import sys
line, limit, path = sys.argv[1].replace("\\n", "\n") + "\n", int(sys.argv[2]), sys.argv[3]
parts, size, n = [], 0, 0
while True:
    text = line.replace("N", str(n))
    if size + len(text) > limit:
        break
    parts.append(text)
    size += len(text)
    n += 1
open(path, "w").write("".join(parts))
print(n)
PY
  /usr/bin/time -f '%e %M' -o "$work/time" "$gloam" build "$work/game.gloam" -o "$work/glo1" > /dev/null 2>&1 || true
  read -r seconds kib < <(tail -n 1 "$work/time")
  printf '%-18s %12s %8s %10d\n' "$name" "$(cat "$work/count")" "$seconds" $((kib / 1024))
done
