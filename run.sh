#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the main job: the device server with a
# simulated insulin-calculator meter (90 days of readings) plugged into it, and the windowed
# application on the user's display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
vantrel_install_packages
vantrel_use_ccache
# Built as the checkout's owner (run by root in a person's checkout, the build stays theirs).
vantrel_as_owner cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
vantrel_as_owner cmake --build build/release -j "$(vantrel_jobs)"
bin="$PWD/build/release/bin"

# Everything lives under a temporary root: preferences, logs, the simulated USB bus.
root=$(mktemp -d /tmp/vantrel-run-XXXXXX)
export VANTREL_ROOT="$root"
export VANTREL_USB_BUS="$root/usb-bus"
mkdir -p "$VANTREL_USB_BUS"
pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap stop_all EXIT
trap 'exit 0' INT TERM

echo "== devhubd (device server) on 127.0.0.1; files under $root"
"$bin/devhubd" -d &
pids+=($!)
sleep 1
# The default scenario's meter, already set up and with its clock at the computer's time, so
# that the application shows the meter rather than its set-up wizard or a clock warning.
scenario="$root/scenario.json"
sed -E -e 's/^ "firstStart": [0-9]+/ "firstStart": 1/' \
  -e "s/^ \"month\": [0-9]+/ \"month\": $(date +%-m)/" -e "s/^ \"day\": [0-9]+/ \"day\": $(date +%-d)/" \
  -e "s/^ \"year\": [0-9]+/ \"year\": $(date +%-y)/" -e "s/^ \"hour\": [0-9]+/ \"hour\": $(date +%-H)/" \
  -e "s/^ \"minute\": [0-9]+/ \"minute\": $(date +%-M)/" resources/scenarios/dosalto-default.json > "$scenario"
echo "== metersim: a simulated meter with the default 90-day scenario plugs in"
"$bin/metersim" --bus "$VANTREL_USB_BUS" --scenario "$scenario" &
pids+=($!)

echo "The device server reads the meter and saves its data as a MAL Binary file (-d) in"
echo "$root/Library/Logs/MRXMAL/."
if [ -n "${DISPLAY:-}" ]; then
  echo "== vantrel-obrixa (the windowed application) on display $DISPLAY"
  VANTREL_BUNDLE="$PWD/build/release/Vantrel Obrixa.app" "$bin/vantrel-obrixa" &
  pids+=($!)
else
  echo "No display (DISPLAY is not set): the windowed application is not started."
fi
echo "Press Ctrl-C to stop."
wait
