#!/usr/bin/env bash
# Figures of the search for movement inside a region, printed and not judged: one hour of 1920x1080
# 25 fps H.264 (a key frame every two seconds, no B-frames, as cameras write), searched in its
# top-left quarter by `telvane-play --activity --region`, with nothing kept from earlier searches.
# Two hours are made: one where a picture crosses the quarter for 6 s of every minute (10 % activity)
# and one where it never stops. Each is searched as a container and as a recording; for each, the
# wall time, the CPU seconds, the peak memory and the stretches found, then the time of the same
# search answered from the cache.
#
# The hour is one minute of a still textured scene with sensor noise, encoded once and joined 60
# times without re-encoding.
#
#   bash bench/region_search/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source bench/common.sh

build=${TELVANE_BENCH_UI_BUILD:-build/bench-ui}
cache=${TELVANE_BENCH_CACHE:-${TMPDIR:-/tmp}/telvane-bench-playback}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target telvane-play telvane-record-writer >/dev/null
bin="$root/$build/bin"
mkdir -p "$cache"

texture="$cache/region_texture_1080p.png"
make_once "$texture" ffmpeg -nostdin -y -v error -f lavfi \
  -i "nullsrc=s=1920x1080,geq=lum='128+50*sin(X/5)*cos(Y/3)+30*sin((X+2*Y)/11)':cb=128:cr=128" \
  -frames:v 1 -f image2 -c:v png "$texture.part"

# hour NAME ENABLE: the hour whose moving picture crosses the top-left quarter while ENABLE holds (an
# expression of t within the minute); sets hour_clip and hour_recording.
hour() {
  local name=$1 enable=$2
  local minute="$cache/region_${name}_1080p_60s.mkv"
  hour_clip="$cache/region_${name}_1080p_3600s.mkv"
  hour_recording="${hour_clip%.mkv}.rec"
  make_once "$minute" ffmpeg -nostdin -y -v error -loop 1 -framerate 25 -t 60 -i "$texture" \
    -f lavfi -i "testsrc2=s=200x200:r=25:d=60" \
    -filter_complex "[0]format=yuv420p[bg];[bg][1]overlay=x='40+mod(t*300\,700)':y=150:enable='$enable',noise=alls=6:allf=t" \
    -c:v libx264 -preset veryfast -tune zerolatency -bf 0 -g 50 -pix_fmt yuv420p -f matroska "$minute.part"
  local list="$cache/region_${name}_list.txt"
  for _ in $(seq 60); do echo "file '$minute'"; done >"$list"
  make_once "$hour_clip" ffmpeg -nostdin -y -v error -f concat -safe 0 -i "$list" -c copy -f matroska "$hour_clip.part"
  make_once "$hour_recording" "$bin/telvane-record-writer" --video h264 --audio none "$hour_clip" "$hour_recording.part"
}

# search FILE LABEL: searches with an empty cache, then again from the cache.
search() {
  local file=$1 label=$2 kept
  kept=$(mktemp -d)
  XDG_CACHE_HOME="$kept" /usr/bin/time -f '%e %U %S %M' -o "$kept/time" "$bin/telvane-play" --activity \
    --region 0,0,960,540 "$file" >"$kept/found" 2>"$kept/progress"
  read -r wall user system peak <"$kept/time"
  local found
  found=$(grep -c '^activity:' "$kept/found" || true)
  local start=$EPOCHREALTIME
  XDG_CACHE_HOME="$kept" "$bin/telvane-play" --activity --region 0,0,960,540 "$file" >/dev/null 2>&1
  local again
  again=$(echo "($EPOCHREALTIME - $start) * 1000" | bc)
  printf '%-28s %8.1f s  %8.1f CPU-s  %6d MB  %4d stretches  %6.0f ms from the cache\n' \
    "$label" "$wall" "$(echo "$user + $system" | bc)" $((peak / 1024)) "$found" "$again"
  rm -rf "$kept"
}

echo "== one hour of 1080p25 H.264, region 0,0,960,540, $(nproc) cores"
hour ten_percent 'between(t\,20\,26)'
search "$hour_clip" "10 % activity, container"
search "$hour_recording" "10 % activity, recording"
hour busy 1
search "$hour_clip" "busy throughout, container"
search "$hour_recording" "busy throughout, recording"
