#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS, one after the other, on seed corpora made by
# make-seeds.sh, then prints a table of each target's inputs and inputs per second. Exits non-zero
# when any target found a crash, a leak or a time-out; the input that did it is left as
# BUILD_DIR/artifacts/<target>/crash-* (or leak-*, timeout-*, oom-*): keep it in fuzz/found/<target>/
# once mended, so the test command replays it.
#   bash fuzz/run.sh SECONDS [BUILD_DIR] [TARGET...]
# BUILD_DIR defaults to build/fuzz; the corpora grow in BUILD_DIR/corpus/<target> across runs.
# Reproduce one input:  BUILD_DIR/bin/<target>_fuzzer BUILD_DIR/artifacts/<target>/crash-...
set -uo pipefail
seconds=${1:?usage: run.sh SECONDS [BUILD_DIR] [TARGET...]}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$root/build/fuzz}
shift $(( $# > 2 ? 2 : $# ))

# Each target: its dictionary (- for none), the largest input tried, and options of its own.
# A session's stop waits 600 ms for its workers to settle, so container_open spends its time
# asleep: several processes on the one corpus keep the processor busy.
declare -A dictionary max_len extra
target() { dictionary[$1]=$2; max_len[$1]=$3; extra[$1]=${4:-}; all+=("$1"); }
all=()
# The recording parsers scan every byte, so their cost grows with the input: a few frames show
# every path they take, and sizes beyond the input are what its headers claim.
target record_walk      record.dict    4096
target record_index     record.dict    4096
target activity_finder  -              16384
target clock_text       clock.dict     256
target camera_runs      camera.dict    4096
target language_file    language.dict  4096
target region_text      region.dict    64
target manifest         manifest.dict  8192
target container_demux  container.dict 131072
target record_reader    record.dict    262144
target container_open   container.dict 262144 -fork=4

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "no fuzz target $t (targets: ${all[*]})" >&2; exit 2; }
done

# A folder's sources compiled as one: the instrumented build from scratch takes a third as long.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTELVANE_FUZZ=ON \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 \
  -DTELVANE_BUILD_TESTS=OFF "-DTELVANE_SANITIZE=address;undefined" >/dev/null || exit 2
cmake --build "$build" -j 2 --target telvane-record-writer "${targets[@]/%/_fuzzer}" || exit 2
if [ ! -d "$build/seeds" ]; then
  bash "$root/fuzz/make-seeds.sh" "$build" "$build/seeds.new" && mv "$build/seeds.new" "$build/seeds" || exit 2
fi

# Inputs and inputs per second from a log: the final statistics, or in fork mode the last status line.
measure() {
  local log=$1 units rate
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ -z "$units" ]; then
    units=$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
    rate=$(grep -oE 'exec/s: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+')
  fi
  echo "${units:-?} ${rate:-?}"
}

failed=0
table=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$corpus" "$artifacts" "$build/seeds/$target"
  log="$build/$target.log"
  options=(-max_total_time="$seconds" -max_len="${max_len[$target]}" -rss_limit_mb=2560
           -print_final_stats=1 -artifact_prefix="$artifacts")
  [ "${dictionary[$target]}" = - ] || options+=(-dict="$root/fuzz/${dictionary[$target]}")
  # A session stop waits for its workers to settle, so a single input may take a few seconds;
  # 25 s is far beyond any that is healthy. The parsers on memory take microseconds.
  case $target in record_reader|container_open) options+=(-timeout=25) ;; *) options+=(-timeout=5) ;; esac
  # New inputs go to the first folder; the kept ones start the run too.
  corpora=("$corpus" "$build/seeds/$target")
  [ -d "$root/fuzz/found/$target" ] && corpora+=("$root/fuzz/found/$target")
  echo "== $target for ${seconds}s (log $log)"
  # A smaller quarantine of freed blocks than the default 256 MB still holds every block one input
  # frees, and spares a fresh page for most allocations: a third of a parser's time went to faults.
  TIMEFORMAT='%R %U %S'
  { time ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=16} \
      "$build/bin/${target}_fuzzer" "${corpora[@]}" "${options[@]}" ${extra[$target]} >"$log" 2>&1; } 2>"$log.time"
  status=$?
  read -r units rate < <(measure "$log")
  # On a shared machine the rate a processor second gives says more than the one a second does.
  read -r _ user system < "$log.time"
  per_cpu=$(awk -v n="$units" -v u="$user" -v s="$system" 'BEGIN { if (n ~ /^[0-9]+$/ && u + s > 0) printf "%d", n / (u + s); else print "?" }')
  verdict=clean
  if [ $status -ne 0 ]; then
    verdict="FAILED: $(ls "$artifacts" | tr '\n' ' ')"
    echo "!! $target failed (status $status); reproducer: $(ls "$artifacts")"
    grep -m3 -E 'ERROR|SUMMARY|broken promise' "$log"
    failed=1
  fi
  table+=("$(printf '| %-16s | %12s | %10s | %14s | %s |' "$target" "$units" "$rate" "$per_cpu" "$verdict")")
done

echo
printf '| %-16s | %12s | %10s | %14s | %s |\n' target inputs "per second" "per CPU second" result
echo "|------------------|-------------:|-----------:|---------------:|--------|"
printf '%s\n' "${table[@]}"
exit $failed
