#!/usr/bin/env bash
# Builds and runs the benchmarks on a generated reply of 10,000 conversations.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DTELLWICK_BENCH=ON
data="$root/build/bench/conversations-10000.json"
[ -s "$data" ] || python3 "$root/../shared/bench/make-conversations.py" 10000 >"$data"
for b in "$root"/build/bench/bench/bench_*; do
  if [ -f "$b" ] && [ -x "$b" ]; then
    TELLWICK_BENCH_DATA="$data" "$b"
  fi
done
