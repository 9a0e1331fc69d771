#!/usr/bin/env bash
# Preview figures, printed and not judged: the time from asking for the picture of a moment to
# having it, first and from the cache, on a 60-second 1920x1080 25 fps H.264 recording (2 s
# groups of pictures), the same as an MP4 file, and a 1080p HEVC recording (1 s groups). The media
# are made once and kept in the cache folder the playback benchmarks share.
#
#   bash bench/preview/run.sh
#   TELVANE_BENCH_BUILD=build-rel TELVANE_BENCH_CACHE=/var/tmp/telvane bash bench/preview/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/common.sh

build=${TELVANE_BENCH_BUILD:-build/bench}
cache=${TELVANE_BENCH_CACHE:-${TMPDIR:-/tmp}/telvane-bench-playback}
mkdir -p "$cache"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=OFF \
  -DTELVANE_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target telvane-bench-preview telvane-record-writer >/dev/null

make_full_hd_media "$build/bin" "$cache" 1700010000000
h264_recording="$cache/h264_aac_1080p_60s.rec"
make_once "$h264_recording" "$build/bin/telvane-record-writer" --video h264 --audio aac \
  "$h264" "$h264_recording.part"

echo "preview: from the request to the picture (aim: first <= 150 ms, cached <= 20 ms)"
"$build/bin/telvane-bench-preview" --duration-ms 60000 "$h264_recording" "$recording" "$h264"
