#!/usr/bin/env bash
# Review and step-back figures, printed and not judged, on a 64-second 1920x1080 25 fps H.264
# recording with a key frame every 2 s (made once and kept in the cache folder):
#  - review at 16 and 64 times, forwards and backwards: wall and CPU seconds, CPU per second
#    (aim: 0.3 of a core at most at 16 times), pictures shown (32 key frames);
#  - steps back from a paused picture: the first in a group of pictures (a landing that decodes
#    from the key frame before) and each further one (from the pictures kept), ms from the step to
#    its picture (aim: 150 ms first, 20 ms further), and the process's memory at its most, beside
#    the same run without the steps.
#
#   bash bench/review/run.sh
#   TELVANE_BENCH_BUILD=build-rel TELVANE_BENCH_CACHE=/var/tmp/telvane bash bench/review/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common.sh

build=${TELVANE_BENCH_BUILD:-build/bench}
cache=${TELVANE_BENCH_CACHE:-${TMPDIR:-/tmp}/telvane-bench-playback}
# An existing build folder is used as it is configured (a release build with tests, for one).
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=OFF \
  -DTELVANE_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target telvane-play telvane-record-writer >/dev/null
bin="$build/bin"
mkdir -p "$cache"

source_clip="$cache/h264_aac_1080p_64s_g50.mp4"
recording="$cache/h264_mulaw_1080p_64s_g50.rec"
make_once "$source_clip" ffmpeg -nostdin -y -v error -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=64 \
  -f lavfi -i sine=frequency=440:sample_rate=8000:duration=64 \
  -c:v libx264 -preset veryfast -bf 0 -g 50 -pix_fmt yuv420p -c:a aac -ac 1 -f mp4 "$source_clip.part"
make_once "$recording" "$bin/telvane-record-writer" --audio mulaw "$source_clip" "$recording.part"

use_a_sound_server

echo "review, 1080p25 H.264 recording, 64 s, a key frame every 2 s"
printf "%-28s %8s %8s %9s %10s\n" "run" "wall s" "cpu s" "cpu/s" "pictures"
for run in "16" "64" "-16 --at 0:seek=62000" "-64 --at 0:seek=62000"; do
  # shellcheck disable=SC2086
  report=$("$bin/telvane-play" --speed $run "$recording" 2>/dev/null)
  printf "%-28s %8s %8s %9s %10s\n" "speed $run" "$(value wall_seconds "$report")" \
    "$(value cpu_seconds "$report")" "$(value cpu_per_second "$report")" "$(value pictures_presented "$report")"
done

echo
echo "steps back from 5.0 s, paused: the first lands in the group before, nine more from it"
steps=(--at 3000:pause --at 3200:seek=5000)
for i in $(seq 0 9); do steps+=(--at "$((5000 + i * 100)):back"); done
report=$("$bin/telvane-play" --for 6000 "${steps[@]}" "$recording" 2>/dev/null)
echo "ms from each step to its picture: $(value back_to_picture_ms "$report")"
echo "memory at its most: $(value peak_rss_mib "$report") MiB"
report=$("$bin/telvane-play" --for 6000 --at 3000:pause --at 3200:seek=5000 "$recording" 2>/dev/null)
echo "the same without the steps: $(value peak_rss_mib "$report") MiB"
