#!/usr/bin/env bash
# Figures of the camera grid in the real player window, printed and not judged: the release build's
# Quillon in a 1280x720 window under a display plays 4 recordings of 1920x1080, 9 of 1280x720 and 16
# of 640x360 (25 fps H.264 + G.711 mu-law, the recorders' clocks all at one start) as a grid for a
# fixed time and is closed through its close button. For each grid: wall time, CPU seconds of the
# whole process per second played (start-up and closing included), peak memory, the pictures each tile showed (fewest
# and most) against those its file holds for the stretches played in step, how often a tile fell so
# far behind that the grid put it back in its place, and the largest distance between the pictures
# two tiles showed at once. Beside it, in the same run, mpv (`--no-config --vo=x11`, a 1280x720
# window) plays the four 1080p clips the recordings were made from stacked 2x2 (`--lavfi-complex`
# with hstack/vstack) for the same time, and the ratio of the two CPU figures.
#
# Every grid is played twice when TELVANE_BENCH_GRID_VARIANTS names two settings of the grid's
# decoding (see variant_environment), so that a lever is judged within one run.
#
#   bash bench/grid/run.sh                 # 20 seconds a grid
#   bash bench/grid/run.sh 30              # 30 seconds a grid
#   TELVANE_BENCH_UI_BUILD=build/plain bash bench/grid/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
source bench/common.sh

play_seconds=${1:-20}
build=${TELVANE_BENCH_UI_BUILD:-build/bench-ui}
cache=${TELVANE_BENCH_CACHE:-${TMPDIR:-/tmp}/telvane-bench-playback}
variants=${TELVANE_BENCH_GRID_VARIANTS:-default}
clip_seconds=$(( play_seconds + 10 ))
start_ms=1765360800000
window_rect=0,0,1280,720

# A build folder of its own is made without the tests; one given keeps its settings.
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Quillon telvane_data telvane-record-writer >/dev/null
bin="$root/$build/bin"
mkdir -p "$cache"

# grid_media WIDTH HEIGHT COUNT: makes a clip of the size (H.264 without B-frames, a key frame every
# two seconds, as cameras write) and COUNT recordings of it whose clocks start together; prints the
# clip's path, then the recordings'.
grid_media() {
  local width=$1 height=$2 count=$3
  local clip="$cache/grid_h264_mulaw_${height}p_${clip_seconds}s.mkv"
  make_once "$clip" ffmpeg -nostdin -y -v error \
    -f lavfi -i "testsrc2=size=${width}x${height}:rate=25:duration=$clip_seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=$clip_seconds" \
    -c:v libx264 -preset veryfast -bf 0 -g 50 -pix_fmt yuv420p -c:a pcm_mulaw -ar 8000 -ac 1 \
    -f matroska "$clip.part"
  local recording="${clip%.mkv}.rec"
  make_once "$recording" "$bin/telvane-record-writer" --video h264 --audio mulaw --start-ms "$start_ms" \
    "$clip" "$recording.part"
  echo "$clip"
  local tile
  for tile in $(seq -w 1 "$count"); do
    local copy="$cache/grid_${height}p_cam$tile.rec"
    [ -s "$copy" ] || cp "$recording" "$copy"
    echo "$copy"
  done
}

# variant_environment NAME: the environment a variant of the grid runs with.
variant_environment() {
  case $1 in
    full-decode) echo "TELVANE_GRID_FULL_DECODE=1" ;;
    *) echo "" ;;
  esac
}

ensure_mpv
source tools/test-services.sh
SERVICE_DIR=$(mktemp -d /tmp/telvane-bench-grid.XXXXXX)
start_sound_server
start_display
trap stop_services EXIT

# cpu_per_second TIMES: user + system per second played, from GNU time's "wall user system peak".
cpu_per_second() {
  local wall user system peak
  read -r wall user system peak <<<"$1"
  awk -v d="$play_seconds" -v u="$user" -v s="$system" 'BEGIN { printf "%.3f", (u + s) / d }'
}

wall_seconds() {
  local wall user system peak
  read -r wall user system peak <<<"$1"
  echo "$wall"
}

peak_mib() {
  local wall user system peak
  read -r wall user system peak <<<"$1"
  echo $(( peak / 1024 ))
}

# spread VALUES...: "fewest-most" of the numbers.
spread() {
  printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd- -
}

sum() { printf '%s\n' "$@" | awk '{ s += $1 } END { print s + 0 }'; }

row_format="%-18s %-12s %7s %8s %9s %15s %15s %9s %22s\n"
printf "$row_format" "grid" "variant" "wall s" "cpu s/s" "peak MiB" "shown per tile" "held per tile" "sent back" "skew ms (>1/>2 pic)"

# grid_row LABEL VARIANT FILE...: plays the files as a grid for play_seconds and closes the window.
grid_row() {
  local label=$1 variant=$2; shift 2
  local times="$SERVICE_DIR/grid.time" log="$SERVICE_DIR/grid.log"
  local environment
  environment=$(variant_environment "$variant")
  (cd "$bin" && env $environment TELVANE_WINDOW_RECT=$window_rect TELVANE_COUNT_PICTURES=1 QT_QPA_PLATFORM=xcb \
     /usr/bin/time -f "%e %U %S %M" -o "$times" ./Quillon "$@" >"$log" 2>&1) &
  local runner=$! window=""
  window=$(wait_for_window '^Telvane$') || true
  [ -n "$window" ] || { echo "no player window for $label"; cat "$log"; return 1; }
  sleep "$play_seconds"
  [ -z "${TELVANE_BENCH_SHOT:-}" ] || import -window root "$TELVANE_BENCH_SHOT-$label-$variant.png"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The close button sits at the caption's right end.
  xdotool mousemove $(( X + WIDTH - 20 )) $(( Y + 17 )) sleep 0.2 click 1
  wait "$runner" || true
  local shown held sent_back
  read -ra shown <<<"$(sed -n 's/^grid_tile_pictures_shown: //p' "$log")"
  read -ra held <<<"$(sed -n 's/^grid_tile_pictures_held: //p' "$log")"
  read -ra sent_back <<<"$(sed -n 's/^grid_tile_sent_back: //p' "$log")"
  [ "${#shown[@]}" -gt 0 ] || { echo "no figures from the grid for $label"; tail -n 20 "$log"; return 1; }
  local skew
  # The largest distance, then of the looks at the tiles how many found them more than one and more
  # than two picture intervals apart.
  local skew
  field() { sed -n "s/^$1: //p" "$log"; }
  skew="$(field grid_skew_largest_ms) ($(field grid_skew_looks_beyond_interval)/$(field grid_skew_looks_beyond_two_intervals) of $(field grid_skew_looks))"
  printf "$row_format" "$label" "$variant" "$(wall_seconds "$(cat "$times")")" "$(cpu_per_second "$(cat "$times")")" "$(peak_mib "$(cat "$times")")" \
    "$(spread "${shown[@]}")" "$(spread "${held[@]}")" "$(sum "${sent_back[@]}")" "$skew"
  [ "$label" != "4 x 1080p" ] || grid_four_cpu=$(cpu_per_second "$(cat "$times")")
}

# mpv_row FILE...: mpv plays the four clips stacked 2x2 in one window for play_seconds.
mpv_row() {
  local times="$SERVICE_DIR/mpv.time" log="$SERVICE_DIR/mpv.log"
  local first=$1; shift
  local others
  others=$(IFS=:; echo "$*")
  /usr/bin/time -f "%e %U %S %M" -o "$times" mpv --no-config --vo=x11 --ao=pulse --geometry=1280x720+0+0 \
    --no-terminal --length="$play_seconds" \
    --lavfi-complex='[vid1][vid2]hstack[top];[vid3][vid4]hstack[bottom];[top][bottom]vstack[vo];[aid1]anull[ao]' \
    --external-files="$others" "$first" >"$log" 2>&1 || true
  local mpv_cpu
  mpv_cpu=$(cpu_per_second "$(cat "$times")")
  printf "$row_format" "4 x 1080p stacked" "mpv" "$(wall_seconds "$(cat "$times")")" "$mpv_cpu" "$(peak_mib "$(cat "$times")")" "n/a" "n/a" "n/a" "n/a"
  echo "  Quillon grid of four / mpv CPU: $(awk -v q="$grid_four_cpu" -v m="$mpv_cpu" 'BEGIN { printf "%.2f", (m > 0 ? q / m : 0) }')"
}

mapfile -t full_hd < <(grid_media 1920 1080 4)
mapfile -t hd < <(grid_media 1280 720 9)
mapfile -t sub_stream < <(grid_media 640 360 16)

grid_four_cpu=0
for variant in $variants; do
  grid_row "4 x 1080p" "$variant" "${full_hd[@]:1}"
done
# mpv plays four files, not one file four times.
stacked=()
for tile in 1 2 3 4; do
  copy="$cache/grid_1080p_cam$tile.mkv"
  [ -s "$copy" ] || cp "${full_hd[0]}" "$copy"
  stacked+=("$copy")
done
mpv_row "${stacked[@]}"
for variant in $variants; do
  grid_row "9 x 720p" "$variant" "${hd[@]:1}"
done
for variant in $variants; do
  grid_row "16 x 640x360" "$variant" "${sub_stream[@]:1}"
done
echo "(${play_seconds} s a grid, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end; shown and held are the fewest and most of the tiles; held counts the pictures" \
  "of the stretches a tile played in step at normal speed; a ratio with the last variant of the four)"
