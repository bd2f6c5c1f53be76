#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the main job: the device server with a
# simulated insulin-calculator meter (90 days of readings) plugged into it, and the windowed
# application on the user's display. Only the package installs run as root: run by root or with
# sudo in a person's checkout, the build and the programs run as that person.
#   VANTREL_JOBS=N ./run.sh   builds with N compilers at once (default: one per core)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
vantrel_install_packages
vantrel_use_ccache
echo "== building (the first build takes 10 to 30 minutes; later ones reuse it)"
vantrel_as_owner cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
vantrel_as_owner cmake --build build/release -j "$(vantrel_jobs)"
bin="$PWD/build/release/bin"
kept="$PWD/build/release/meter-data"

# Everything lives under a temporary root: preferences, logs, the simulated USB bus.
root=$(vantrel_as_owner mktemp -d /tmp/vantrel-run-XXXXXX)
export VANTREL_ROOT="$root"
export VANTREL_USB_BUS="$root/usb-bus"
malFolder="$root/Library/Logs/MRXMAL"
serverLog="$root/devhubd.log"
vantrel_as_owner mkdir -p "$VANTREL_USB_BUS"
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # The saved meter data outlives the temporary root.
  if compgen -G "$malFolder/*" > /dev/null; then
    vantrel_as_owner mkdir -p "$kept"
    vantrel_as_owner cp -p "$malFolder"/* "$kept/"
    echo "The saved meter data is kept in $kept/."
  fi
  rm -rf "$root"
}
trap stop_all EXIT
trap 'exit 0' INT TERM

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
vantrel_as_owner "$bin/devhubd" -d > "$serverLog" 2>&1 &
pids+=($!)
tail -n +1 -f "$serverLog" --pid="${pids[0]}" &
pids+=($!)
await_log "MALServer started on port" 30 > /dev/null || { echo "devhubd did not start; see above" >&2; exit 1; }
# The default scenario's meter, already set up and with its clock at the computer's time, so
# that the application shows the meter rather than its set-up wizard or a clock warning.
scenario="$root/scenario.json"
sed -E -e 's/^ "firstStart": [0-9]+/ "firstStart": 1/' \
  -e "s/^ \"month\": [0-9]+/ \"month\": $(date +%-m)/" -e "s/^ \"day\": [0-9]+/ \"day\": $(date +%-d)/" \
  -e "s/^ \"year\": [0-9]+/ \"year\": $(date +%-y)/" -e "s/^ \"hour\": [0-9]+/ \"hour\": $(date +%-H)/" \
  -e "s/^ \"minute\": [0-9]+/ \"minute\": $(date +%-M)/" resources/scenarios/dosalto-default.json \
  | vantrel_as_owner tee "$scenario" > /dev/null
echo "== metersim: a simulated meter with the default 90-day scenario plugs in"
vantrel_as_owner "$bin/metersim" --bus "$VANTREL_USB_BUS" --scenario "$scenario" &
pids+=($!)

if [ -n "${DISPLAY:-}" ]; then
  echo "== vantrel-obrixa (the windowed application) on display $DISPLAY"
  vantrel_as_owner "$bin/vantrel-obrixa" &
  pids+=($!)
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
wait
