#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the libFuzzer targets in fuzz/ with the address and undefined-behaviour
# sanitizers and runs each for the given time (60 s unless told), starting from the seeds in fuzz/corpus.
# What a run finds is kept in build/fuzz (crash-* files); new inputs it learns go to build/fuzz/corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
# The fuzzer comes with clang; 16 is the first Debian clang that compiles the library's std::expected.
"$root/scripts/install-deps.sh" clang-16 libclang-rt-16-dev

dir="$root/build/fuzz"
# clang 16 has the concepts that libstdc++ 12's std::expected needs but does not announce them yet.
cmake -S "$root/fuzz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DCMAKE_CXX_FLAGS="-U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined" >/dev/null
cmake --build "$dir" -j"${FUZZ_BUILD_JOBS:-4}"

status=0
for target in replies socket_frames timestamps; do
  learned="$dir/corpus/$target"
  mkdir -p "$learned"
  echo "fuzz_$target: $seconds s"
  ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$dir/crash-$target-" "$learned" "$root/fuzz/corpus/$target" 2>"$dir/$target.log" ||
    { status=1; tail -n 60 "$dir/$target.log"; }
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$dir/$target.log" || true
done
exit $status
