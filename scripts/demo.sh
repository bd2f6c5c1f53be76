#!/usr/bin/env bash
# The main job, from a built tree: the device server in a temporary root with a simulated
# insulin-calculator meter (the default 90-day scenario) plugged into it, and the windowed
# application on the user's display. run.sh builds the suite and then runs this.
#   scripts/demo.sh BUILD_DIR   the programs are BUILD_DIR/bin/*; the saved meter data is kept
#                               in BUILD_DIR/meter-data/
# Run by root in a person's checkout, the programs run as that person. Ctrl-C, SIGTERM or
# SIGHUP stop every program it started, keep the saved meter data and remove the temporary root.
set -euo pipefail
[ $# -eq 1 ] && [ -x "$1/bin/devhubd" ] || { echo "usage: scripts/demo.sh BUILD_DIR (with BUILD_DIR/bin/devhubd)" >&2; exit 2; }
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
source scripts/packages.sh
bin="$build/bin"
kept="$build/meter-data"

# Each program started in the background gets a process group of its own (job control), so that
# stopping it stops whatever it started too, and a Ctrl-C in the terminal reaches this script
# alone, which then stops them in order.
set -m
# Everything lives under a temporary root: preferences, logs, the simulated USB bus.
root=$(vantrel_as_owner mktemp -d /tmp/vantrel-run-XXXXXX)
export VANTREL_ROOT="$root"
export VANTREL_USB_BUS="$root/usb-bus"
malFolder="$root/Library/Logs/MRXMAL"
serverLog="$root/devhubd.log"
vantrel_as_owner mkdir -p "$VANTREL_USB_BUS"
groups=()

# Starts a program as the checkout's owner, in the background, in a group of its own.
start() {
  vantrel_as_owner "$@" < /dev/null &
  groups+=($!)
}

# True while a process of any started group is left.
any_left() {
  local group
  for group in "${groups[@]}"; do kill -0 -- "-$group" 2>/dev/null && return 0; done
  return 1
}

stop_all() {
  trap "" INT TERM HUP
  set +m  # no job notices for the programs it stops
  local group
  for group in "${groups[@]}"; do kill -TERM -- "-$group" 2>/dev/null || true; done
  # A few seconds to end by themselves, then they are made to.
  for _ in $(seq 50); do any_left || break; sleep 0.1; done
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The saved meter data outlives the temporary root.
  if compgen -G "$malFolder/*" > /dev/null; then
    vantrel_as_owner mkdir -p "$kept"
    vantrel_as_owner cp -p "$malFolder"/* "$kept/"
    echo "The saved meter data is kept in $kept/."
  fi
  rm -rf "$root"
  echo "Stopped; $root is removed."
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Waits (at most `seconds`) for a line of the server's log matching `pattern`; prints it.
await_log() {
  local pattern=$1 seconds=$2 line
  for _ in $(seq $((seconds * 10))); do
    line=$(grep -m1 -E "$pattern" "$serverLog" 2>/dev/null) && { echo "$line"; return 0; }
    sleep 0.1
  done
  return 1
}

echo "== devhubd (device server) on 127.0.0.1; files under $root"
start "$bin/devhubd" -d > "$serverLog" 2>&1
start tail -n +1 -f "$serverLog"
await_log "MALServer started on port" 30 > /dev/null || { echo "devhubd did not start; see above" >&2; exit 1; }
# The default scenario's meter, already set up, its clock at the computer's time and its
# history moved with it by whole days: on any day its last reading stands as long before the
# meter's "now" as on the day the scenario was written, so the Snapshot's 14 days hold readings.
# The application then shows the meter rather than its set-up wizard or a clock warning.
scenario="$root/scenario.json"
sed -E -e '1s/^\{/{ "clockOffsetMinutes": 0, "moveRecords": "days",/' \
  -e 's/^ "firstStart": [0-9]+/ "firstStart": 1/' resources/scenarios/dosalto-default.json \
  | vantrel_as_owner tee "$scenario" > /dev/null
echo "== metersim: a simulated meter with the default 90-day scenario plugs in"
start "$bin/metersim" --bus "$VANTREL_USB_BUS" --scenario "$scenario"

if [ -n "${DISPLAY:-}" ]; then
  echo "== vantrel-obrixa (the windowed application) on display $DISPLAY"
  start "$bin/vantrel-obrixa"
else
  echo "No display (DISPLAY is not set): the windowed application is not started."
fi
# The server reads the meter by itself (-d) and saves what it read as a MAL Binary file.
if saved=$(await_log "Saved [0-9]+ records of meter" 120); then
  echo "== The device server read the meter: ${saved#*Saved }"
  echo "   (a MAL Binary file; Ctrl-C copies it to $kept/ and removes $root)"
else
  echo "The device server has not saved the meter's data within 120 s; see its log above." >&2
fi
echo "Press Ctrl-C to stop."
# Until the person stops it, or the server ends by itself.
while kill -0 -- "-${groups[0]}" 2>/dev/null; do wait -n 2>/dev/null || true; done
