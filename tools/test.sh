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
# LLVM's linker links the programs (sixty in each build, the sanitized ones of 50 MB) in a third
# of the processor time the system linker takes.
lld=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
     -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
# The benchmarks are built by the plain build only: a sanitized figure measures nothing.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DTELVANE_SANITIZE=address;undefined" \
  "-DCMAKE_CXX_FLAGS_DEBUG=${lines_only[*]}" "-DCMAKE_C_FLAGS_DEBUG=${lines_only[*]}" \
  -DTELVANE_BUILD_BENCH=OFF "${unity[@]}" "${lld[@]}"
# The race build makes only what its tests need: the engine's suites and the controls driven
# from worker threads, not the player or the whole-application tests. Its tests' own code is
# compiled unoptimised, as in the plain build: optimised and instrumented it was two thirds of
# the build's time, and the races looked for are the program's.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVANE_SANITIZE=thread \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 ${lines_only[*]} -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 ${lines_only[*]} -DNDEBUG" \
  -DTELVANE_BUILD_UI=ON -DTELVANE_BUILD_BENCH=OFF -DTELVANE_TEST_CODE_OPTIONS=-O0 "${unity[@]}" "${lld[@]}"
# The plain build, in a folder of its own (tools/run.sh owns build/release): FFmpeg, TurboJPEG and
# the other libraries are not instrumented, so their writes past one of our buffers go unseen by
# the sanitizers, while the plain allocator's own checks catch them.
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=ON \
  -DTELVANE_TEST_CODE_OPTIONS=-O0 "${unity[@]}" "${lld[@]}"
end_stage "configuring the three builds"

# Most tests wait on a player playing in real time and leave much of the processor idle: the
# plain and race builds are made meanwhile, one after the other, in the idle scheduling class. A
# compiler there runs only on a core nothing else wants and yields it the moment something does,
# so the builds take what the tests leave, with every core, and the runs wait only for what is
# left. The builds run in a session of their own, which the kernel schedules as a group beside the
# command's: that group is given the lowest weight too, else it takes half the processor whatever
# its compilers' class (it halved the sanitized build's speed).
# The steps, each given how many compilers it runs at a time. Exported, as they run in a shell of
# their own, which marks each step made.
build_plain() { cmake --build build/plain -j "$1"; }
build_race() { cmake --build build/tsan -j "$1" --target race_tests; }
export -f build_plain build_race
background_pid=""
background_log=build/background-build.log
# start_background STEP...: makes the steps one after the other beside the tests, in a session of
# their own so that the whole of it can be stopped with the command.
start_background() {
  mkdir -p build
  rm -f build/.made-*
  setsid chrt --idle 0 bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true
    for step; do "$step" '"$jobs"' || exit 1; touch "build/.made-$step"; done' \
    steps "$@" >"$background_log" 2>&1 &
  background_pid=$!
}
# wait_for_step STEP: until the step is made; a failed build ends the command with its log.
wait_for_step() {
  until [ -e "build/.made-$1" ]; do
    if ! kill -0 "$background_pid" 2>/dev/null; then
      [ -e "build/.made-$1" ] || report_failed_step "$1"
    fi
    sleep 1
  done
}
# The end of the log, without the lines that only count the compiles made.
report_failed_step() {
  echo "== $1 failed:"
  grep -v '^\[[0-9]*/[0-9]*\] ' "$background_log" | tail -n 120
  exit 1
}

source tools/test-services.sh
race_pid=""
stop_all() {
  local session
  for session in $background_pid $race_pid; do kill -- "-$session" 2>/dev/null || true; done
  stop_services
}
trap stop_all EXIT

# The race build first: it is the smaller, and its tests then fill the wait for the plain build.
# Both begin beside the sanitized build, which leaves a core idle whenever its next step waits for
# the one before.
start_background build_race build_plain
cmake --build build/test -j "$jobs"
end_stage "sanitized build, the race and plain builds begun beside it"
start_services

# A test that fails is run once more on its own. One that then passes is intermittent: the run
# still passes, and the summary printed last names it with the output of its failure. One that
# fails again fails the run. The output is long and its end is what gets read, so the summary
# goes last. What each run found is noted in files, as the race run runs in a shell of its own.
outcomes=build/test-outcomes
rm -rf "$outcomes"
mkdir -p "$outcomes"
touch "$outcomes/intermittent" "$outcomes/failed"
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
    echo "$name:$first" >>"$outcomes/intermittent"
    return 0
  fi
  echo "$name:$dir/Testing/Temporary" >>"$outcomes/failed"
  return 1
}
summarize() {
  local run line
  echo "== time of each stage:"
  for line in "${stage_times[@]}"; do echo "$line"; done
  while IFS= read -r run; do
    echo "== failed at first and passed when run again, in the ${run%%:*} run:"
    print_failures "${run#*:}"
  done <"$outcomes/intermittent"
  while IFS= read -r run; do
    echo "== failed twice, in the ${run%%:*} run:"
    print_failures "${run#*:}"
  done <"$outcomes/failed"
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

# Most of the window and application tests wait on a player playing in real time: at three tests
# at a time on two cores the sanitized run used about one core. Two tests more than cores keep
# more of it busy; the plain player needs a fraction of the sanitized one's processor, and its run
# takes one test more again.
busy_parallel=$((jobs + 2))
plain_parallel=$((jobs + 3))
status=0
run_suite sanitized build/test "$busy_parallel" || status=1
end_stage "sanitized tests, the race build and more of the plain build made beside them"
# The race build runs the tests that exercise the engine's threads and the controls' workers,
# beside the rest of the plain build and then beside the plain tests: they too mostly wait, and
# one per core leaves room for the others. Its output is printed once it is done.
# In a session of its own, so that the whole of it can be stopped with the command.
export -f run_suite wait_for_step report_failed_step
export outcomes background_pid background_log jobs
setsid bash -c 'wait_for_step build_race && run_suite race build/tsan "$jobs" -L threads' \
  >build/race-tests.log 2>&1 &
race_pid=$!
wait_for_step build_plain
end_stage "the rest of the plain build, the race tests beside it"
# The longest tests first, by the sanitized run's times: a long one started last keeps the run
# waiting for it alone.
mkdir -p build/plain/Testing/Temporary
cp build/test/Testing/Temporary/CTestCostData.txt build/plain/Testing/Temporary/ 2>/dev/null || true
# Every test again on the plain build, with glibc's malloc checking (since glibc 2.34 it lives in
# libc_malloc_debug, which must be preloaded for MALLOC_CHECK_ to act) and fresh and freed memory
# filled with a pattern, so that a read of either shows.
# By its full path: a user's PATH often lacks /sbin.
malloc_debug=$(/sbin/ldconfig -p | sed -n 's/.*libc_malloc_debug\.so\.0 .*=> //p' | head -n 1)
LD_PRELOAD="$malloc_debug" MALLOC_CHECK_=3 MALLOC_PERTURB_=165 run_suite plain build/plain "$plain_parallel" || status=1
end_stage "plain tests, the race tests beside them"
wait "$race_pid" || status=1
echo "== the race run:"
cat build/race-tests.log
end_stage "the rest of the race tests"
# The sound and picture/sound suites once more on PipeWire's PulseAudio server, which Debian's
# desktops play through; the tests' own servers are PipeWire's too. One test per core, with
# nothing beside them: these suites measure how far picture and sound drift apart, which a
# crowded processor widens.
start_pipewire_server
PULSE_SERVER=$PIPEWIRE_PULSE_SERVER TELVANE_TEST_SOUND_SERVER=pipewire \
  run_suite pipewire build/plain "$jobs" -R '^(audio_tests|sound_sync_tests)\.' || status=1
end_stage "sound tests on PipeWire"
summarize
exit $status
