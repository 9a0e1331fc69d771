#!/usr/bin/env bash
# Line coverage of what the fuzz corpora reach: builds the targets with clang's source-based
# coverage (no sanitizers), runs each over its corpus once and prints llvm-cov's report for the
# code that target parses with.
#   bash fuzz/coverage.sh [FUZZ_BUILD_DIR] [COVERAGE_BUILD_DIR]
# FUZZ_BUILD_DIR (default build/fuzz) holds the corpora that fuzz/run.sh grew.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz=${1:-$root/build/fuzz}
build=${2:-$root/build/fuzz-coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTELVANE_FUZZ=ON -DTELVANE_BUILD_TESTS=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
declare -A sources=(
  [record_walk]="$root/engine/record/frame_walker.cpp"
  [record_index]="$root/engine/record/record_indexer.cpp $root/engine/record/activity_finder.cpp"
  [activity_finder]="$root/engine/record/activity_finder.cpp $root/engine/record/activity_rules.cpp"
  [clock_text]="$root/engine/recorded_clock.cpp $root/engine/clock_export_request.cpp"
  [camera_runs]="$root/engine/camera_runs.cpp"
  [language_file]="$root/language/language_store.cpp"
  [container_demux]="$root/engine/container_input.cpp $root/engine/recorded_clock_source.cpp"
  [record_reader]="$root/engine/record"
  [container_open]="$root/engine/player_core.cpp $root/engine/record"
)
targets=(record_walk record_index activity_finder clock_text camera_runs language_file container_demux
         record_reader container_open)
cmake --build "$build" -j 2 --target "${targets[@]/%/_fuzzer}" >/dev/null

for target in "${targets[@]}"; do
  corpus="$fuzz/corpus/$target"
  [ -d "$corpus" ] || { echo "no corpus for $target in $fuzz" >&2; continue; }
  rm -f "$build/$target".*.profraw "$build/$target.profdata"
  PULSE_SERVER=unix:/nonexistent/telvane-fuzz LLVM_PROFILE_FILE="$build/$target.%p.profraw" \
    "$build/bin/${target}_fuzzer" -runs=0 "$corpus" "$fuzz/seeds/$target" >/dev/null 2>&1 || true
  llvm-profdata merge -sparse "$build/$target".*.profraw -o "$build/$target.profdata"
  echo "== $target"
  # shellcheck disable=SC2086
  llvm-cov report "$build/bin/${target}_fuzzer" -instr-profile="$build/$target.profdata" ${sources[$target]} |
    awk 'NR == 1 || /TOTAL|\.cpp/' | sed "s|$root/||"
done
