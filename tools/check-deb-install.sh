#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian on the package, then a fresh minimal
# Debian 12 root (debootstrap) where `apt-get install ./telvane_*.deb` brings its dependencies,
# the manual page is read, the desktop and file-type databases name the player, and the sample
# recording plays to its end with telvane-play on a PipeWire sound server. It fetches Debian's
# packages, so it is not part of the test command. Run as root, after tools/package-deb.sh:
#   bash tools/check-deb-install.sh [PACKAGE]
set -euo pipefail
cd "$(dirname "$0")/.."
package=$(realpath "${1:-$(ls build/telvane_*_amd64.deb | tail -n 1)}")
bash tools/deps.sh --check-package

echo "== lintian $package"
lintian_output=$(lintian "$package" 2>&1 | grep -v 'running with root privileges' || true)
echo "$lintian_output"
if grep -q '^E:' <<<"$lintian_output"; then echo "lintian reports errors"; exit 1; fi

echo "== the sample recording"
sample_dir=$(mktemp -d)
root=$(mktemp -d /tmp/telvane-root.XXXXXX)
cleanup() {
  # Anything still running in the root holds its mounts.
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null || true
  done
  umount -R "$root/proc" "$root/dev" 2>/dev/null || true
  rm -rf "$sample_dir"
  # Never remove through a mount that is still there: its files are the machine's own.
  if grep -q " $root/" /proc/mounts; then echo "left $root: still mounted"; else rm -rf "$root"; fi
}
trap cleanup EXIT
# The writer of the tree's build, or of the package's own build.
bash tools/record_writer/make-sample.sh "$sample_dir/sample.rec" build/deb

echo "== a minimal Debian 12 root in $root"
debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.debootstrap.log" 2>&1 \
  || { tail -n 30 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
cat >"$root/etc/apt/sources.list" <<'LIST'
deb http://deb.debian.org/debian bookworm main
deb http://deb.debian.org/debian bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
LIST
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
cp "$package" "$sample_dir/sample.rec" "$root/tmp/"
cp tools/pipewire-server.sh "$root/usr/local/bin/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$(basename "$package")"
in_root apt-get update -q
# The manual reader and the desktop database, as a desktop has them: the package's files are taken
# up by their triggers.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q man-db desktop-file-utils
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./$(basename "$package")"

echo "== what the install set up"
in_root man -P cat Quillon | head -n 8
in_root grep -l 'telvane' /usr/share/mime/video/x-telvane-recording.xml
in_root grep 'video/x-telvane-recording=' /usr/share/applications/mimeinfo.cache
for program in Quillon Kadrel telvane-play telvane-record-writer; do in_root "$program" --version; done

echo "== telvane-play sample.rec on PipeWire"
# The package recommends PipeWire's PulseAudio server; the session manager and the message bus it
# needs come with a desktop.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q dbus-daemon wireplumber pipewire-pulse
in_root bash -c '
  set -e
  mkdir -p /tmp/sound
  bash /usr/local/bin/pipewire-server.sh /tmp/sound /tmp/sound/native &
  for _ in $(seq 1 150); do [ -S /tmp/sound/native ] && break; sleep 0.1; done
  PULSE_SERVER=unix:/tmp/sound/native telvane-play /tmp/sample.rec | tee /tmp/play.txt
  kill %1; wait
  grep -q "^ended_by: end_of_file" /tmp/play.txt
  grep -q "^av_offset_median_ms: -\?[0-9]" /tmp/play.txt'
echo "== the package installs, its manual page reads and the sample plays"
