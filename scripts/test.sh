#!/usr/bin/env bash
# The one command that runs every test: installs what is missing, builds and runs the tests,
# then does the same again with the address and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc)

run() {
  local dir=$1
  shift
  "$root/scripts/build.sh" "$dir" -DTELLWICK_WERROR=ON "$@"
  ctest --test-dir "$dir" --output-on-failure --timeout 300 -j"$jobs"
}

run "$root/build/test"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run "$root/build/sanitize" -DTELLWICK_SANITIZE=ON
