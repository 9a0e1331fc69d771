#!/usr/bin/env bash
# A private PipeWire sound server with a null sink, as Debian's desktops play sound: the server, its
# session manager (WirePlumber) and its PulseAudio server, on a message bus of their own, all kept
# in DIR. The PulseAudio protocol is served at SOCKET once the null sink is the default output, so
# a client that connects finds it. Runs until it is stopped (TERM), or killed with its process
# group.
#   bash tools/pipewire-server.sh DIR SOCKET
set -euo pipefail
dir=$1
socket=$2
config=$dir/config/pipewire
mkdir -p "$config/pipewire.conf.d" "$config/pipewire-pulse.conf.d" "$dir/state"
chmod 700 "$dir"
cat >"$config/pipewire.conf.d/null-sink.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = telvane_null
      node.description = "Null output"
      media.class = Audio/Sink
      audio.position = [ FL FR ]
      audio.rate = 48000
      monitor.channel-volumes = true
    }
  }
]
CONF
cat >"$config/pipewire-pulse.conf.d/socket.conf" <<CONF
pulse.properties = { server.address = [ "unix:$socket" ] }
CONF

# Everything of the server's in DIR: its sockets, its configuration and the session manager's
# remembered choices.
export XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config XDG_STATE_HOME=$dir/state
export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/bus
unset PULSE_SERVER PULSE_RUNTIME_PATH PIPEWIRE_REMOTE
trap 'kill $(jobs -p) 2>/dev/null; wait; exit 0' TERM INT

# wait_for TEST...: up to ten seconds for the test to pass.
wait_for() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.1
  done
  echo "pipewire-server: gave up waiting for: $*" >&2
  return 1
}
sink_is_default() { pw-metadata -n default 0 default.audio.sink 2>/dev/null | grep -q telvane_null; }

# WirePlumber quits without a message bus.
dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" >"$dir/bus.log" 2>&1 &
wait_for test -S "$dir/bus"
pipewire >"$dir/pipewire.log" 2>&1 &
wait_for test -S "$dir/pipewire-0"
wireplumber >"$dir/wireplumber.log" 2>&1 &
wait_for sink_is_default
pipewire-pulse >"$dir/pipewire-pulse.log" 2>&1 &
wait
