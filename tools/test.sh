#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer),
# the race build (ThreadSanitizer) and the plain release build, starts a sound server and a display
# when none is reachable, runs every test through CTest and stops what it started.
set -euo pipefail
cd "$(dirname "$0")/.."
# How long each stage took, printed last.
stage_times=()
stage_started=$SECONDS
bash tools/deps.sh --test
end_stage() {
  stage_times+=("$(printf '%5d s  %s' $((SECONDS - stage_started)) "$1")")
  stage_started=$SECONDS
}
end_stage "installing what was missing"

jobs=$(nproc)
# The clips the tests make with ffmpeg, made once for every case and run that asks for the same
# one (tests/support/fixture_cache.h); emptied first, so that another ffmpeg never serves an old one.
export TELVANE_FIXTURE_CACHE="$PWD/build/fixture-cache"
rm -rf "$TELVANE_FIXTURE_CACHE"
# Each build compiles a folder's sources sixteen at a time as one file: the toolkit's and the test
# framework's headers, most of what each source compiles, are then read once per group, which
# halves the time of a build from scratch.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
# The sanitizers' reports need no more debug information than the line tables, which cost less
# to write than the full information.
lines_only=(-g1)
# The benchmarks are built by the plain build only: a sanitized figure measures nothing.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DTELVANE_SANITIZE=address;undefined" \
  "-DCMAKE_CXX_FLAGS_DEBUG=${lines_only[*]}" "-DCMAKE_C_FLAGS_DEBUG=${lines_only[*]}" \
  -DTELVANE_BUILD_BENCH=OFF "${unity[@]}"
# The race build makes only what its tests need: the engine's suites and the controls driven
# from worker threads, not the player or the whole-application tests.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVANE_SANITIZE=thread \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 ${lines_only[*]} -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 ${lines_only[*]} -DNDEBUG" \
  -DTELVANE_BUILD_UI=ON -DTELVANE_BUILD_BENCH=OFF "${unity[@]}"
# The plain build, in a folder of its own (tools/run.sh owns build/release): FFmpeg, TurboJPEG and
# the other libraries are not instrumented, so their writes past one of our buffers go unseen by
# the sanitizers, while the plain allocator's own checks catch them.
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=ON \
  -DTELVANE_TEST_CODE_OPTIONS=-O0 "${unity[@]}"
end_stage "configuring the three builds"
cmake --build build/test -j "$jobs"
end_stage "sanitized build"

# Most tests wait on a player playing in real time and leave part of the cores idle: the next
# build is made meanwhile, at the lowest priority and one compiler at a time, so that it takes
# only what the tests leave (with one compiler per core beside them, the sanitized tests took a
# third longer).
# The steps made beside tests, each given how many compilers it runs at a time. Exported, as the
# steps run in a shell of their own.
build_plain() { cmake --build build/plain -j "$1"; }
build_race() { cmake --build build/tsan -j "$1" --target race_tests; }
export -f build_plain build_race
background_steps=()
# start_background LOG STEP...: makes the steps one after the other beside the tests.
start_background() {
  background_log=$1
  shift
  background_steps=("$@")
  # In a session of its own, so that the whole of it can be stopped with the command.
  setsid nice -n 19 bash -c 'for step; do "$step" 1 || exit 1; done' steps "$@" >"$background_log" 2>&1 &
  background_pid=$!
}
# Once the tests are done, what is left is made with every core: the one-compiler steps are
# stopped (the compile each was in is made again) and each goes on from where it was.
finish_background() {
  local steps=("${background_steps[@]}") step
  background_steps=()
  if kill -0 "$background_pid" 2>/dev/null; then
    kill -- "-$background_pid" 2>/dev/null
    wait "$background_pid" || true
    for step in "${steps[@]}"; do
      "$step" "$jobs" >>"$background_log" 2>&1 || report_failed_step "$step"
    done
  elif ! wait "$background_pid"; then
    report_failed_step "${steps[*]}"
  fi
}
# The end of the log, without the lines that only count the compiles made.
report_failed_step() {
  echo "== $1 failed:"
  grep -v '^\[[0-9]*/[0-9]*\] ' "$background_log" | tail -n 120
  exit 1
}

source tools/test-services.sh
start_services
stop_all() {
  [[ ${#background_steps[@]} -gt 0 ]] && kill -- "-$background_pid" 2>/dev/null
  stop_services
}
trap stop_all EXIT

# A test that fails is run once more on its own. One that then passes is intermittent: the run
# still passes, and the summary printed last names it with the output of its failure. One that
# fails again fails the run. The output is long and its end is what gets read, so the summary
# goes last.
failed_runs=()
intermittent_runs=()
# run_suite NAME DIR PARALLEL [ctest options]: PARALLEL tests at a time.
run_suite() {
  local name=$1 dir=$2 parallel=$3
  shift 3
  ctest --test-dir "$dir" --output-on-failure -j "$parallel" "$@" && return 0
  local first="$dir/Testing/first-try"
  mkdir -p "$first"
  cp "$dir/Testing/Temporary/LastTestsFailed.log" "$dir/Testing/Temporary/LastTest.log" "$first/" || true
  echo "== running the failed tests of the $name run once more"
  if ctest --test-dir "$dir" --output-on-failure --rerun-failed "$@"; then
    intermittent_runs+=("$name:$first")
    return 0
  fi
  failed_runs+=("$name:$dir/Testing/Temporary")
  return 1
}
summarize() {
  local run line
  echo "== time of each stage:"
  for line in "${stage_times[@]}"; do echo "$line"; done
  for run in "${intermittent_runs[@]}"; do
    echo "== failed at first and passed when run again, in the ${run%%:*} run:"
    print_failures "${run#*:}"
  done
  for run in "${failed_runs[@]}"; do
    echo "== failed twice, in the ${run%%:*} run:"
    print_failures "${run#*:}"
  done
}
print_failures() {
  local logs=$1 line
  [[ -f $logs/LastTestsFailed.log ]] || return 0
  while IFS= read -r line; do
    echo "-- ${line#*:}, the end of its output:"
    print_test_output "$logs/LastTest.log" "${line#*:}" | tail -n 60
  done < "$logs/LastTestsFailed.log"
}
print_test_output() {
  awk -v name="$2" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / { inside = (substr($0, index($0, "Test: ") + 6) == name) }
    inside && /^<end of output>/ { inside = 0 }
    inside' "$1"
}

# Most of the window and application tests wait on a player playing in real time, leaving a core
# idle at one test per core: one test more than cores keeps both busy. The race build's tests
# compute all the time and run one per core. The plain player needs a fraction of the sanitized
# one's processor: its run takes one test more again.
busy_parallel=$((jobs + 1))
plain_parallel=$((jobs + 2))
status=0
start_background build/plain/background-build.log build_plain
run_suite sanitized build/test "$busy_parallel" || status=1
end_stage "sanitized tests, the plain build made beside them"
finish_background
end_stage "the rest of the plain build"
start_background build/tsan/background-build.log build_race
# Every test again on the plain build, with glibc's malloc checking (since glibc 2.34 it lives in
# libc_malloc_debug, which must be preloaded for MALLOC_CHECK_ to act) and fresh and freed memory
# filled with a pattern, so that a read of either shows.
# By its full path: a user's PATH often lacks /sbin.
malloc_debug=$(/sbin/ldconfig -p | sed -n 's/.*libc_malloc_debug\.so\.0 .*=> //p' | head -n 1)
LD_PRELOAD="$malloc_debug" MALLOC_CHECK_=3 MALLOC_PERTURB_=165 run_suite plain build/plain "$plain_parallel" || status=1
end_stage "plain tests, the race build made beside them"
# The sound and picture/sound suites once more on PipeWire's PulseAudio server, which Debian's
# desktops play through; the tests' own servers are PipeWire's too. One test per core: these
# suites measure how far picture and sound drift apart, which a crowded processor widens.
start_pipewire_server
PULSE_SERVER=$PIPEWIRE_PULSE_SERVER TELVANE_TEST_SOUND_SERVER=pipewire \
  run_suite pipewire build/plain "$jobs" -R '^(audio_tests|sound_sync_tests)\.' || status=1
end_stage "sound tests on PipeWire"
finish_background
end_stage "the rest of the race build"
# The race build runs the tests that exercise the engine's threads and the controls' workers.
run_suite race build/tsan "$jobs" -L threads || status=1
end_stage "race tests"
summarize
exit $status
