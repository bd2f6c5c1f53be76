#!/usr/bin/env bash
# Runs the built tests of a sanitizer build with the computer's clock moved (libfaketime), to
# show that nothing holds only on the day it was written.
#   scripts/dated-tests.sh BUILD_DIR WHEN [ctest options...]
# WHEN: an offset libfaketime reads ("+40d", "+365d", "-2h"), or "@YYYY-MM-DD HH:MM:SS ZONE" for a
# moment of a time zone (that zone is then the tests' own too, as on a computer set to it; an hour
# the zone shows twice takes its UTC offset before the zone, "@2027-10-31 02:52:00 +0200
# Europe/Berlin"): it
# becomes one offset, so that every program the tests start sees the same moved clock whatever
# zone it reads it in. The monotonic clock stays real: the tests' deadlines are measured on it.
# ctest's options pass through (-R, -E, -j ...).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: scripts/dated-tests.sh BUILD_DIR WHEN [ctest options...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
when=$2
shift 2
cd "$(dirname "$0")/.."
source scripts/packages.sh
library=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
[ -r "$library" ] || { echo "libfaketime is not installed (package libfaketime)" >&2; exit 1; }
if [[ "$when" == @* ]]; then
  moment=${when#@}
  zone=${moment##* }
  [ -e "/usr/share/zoneinfo/$zone" ] || { echo "no time zone $zone" >&2; exit 2; }
  export TZ="$zone"
  target=$(date -d "TZ=\"$zone\" ${moment% *}" +%s)
  offset="$((target - $(date +%s)))"
  [[ "$offset" == -* ]] || offset="+$offset"
else
  offset=$when
fi
echo "== tests in $build with the clock moved by $offset (now $(FAKETIME="$offset" LD_PRELOAD="$library" date))"
# Python's own waits (time.sleep, a subprocess's timeout) fail under libfaketime: the Python
# tests that ctest starts as `python3` (checks of the tree's scripts and files, no date question)
# run on the real clock, through a python3 first on the PATH that leaves the library out. The
# screen-reader probe, which the window tests start themselves, runs on the moved clock.
wrappers="$build/dated-bin"
mkdir -p "$wrappers"
printf '#!/bin/sh\nunset LD_PRELOAD FAKETIME\nexec /usr/bin/python3 "$@"\n' > "$wrappers/python3"
chmod +x "$wrappers/python3"
export PATH="$wrappers:$PATH"
export FAKETIME="$offset" FAKETIME_DONT_FAKE_MONOTONIC=1 LD_PRELOAD="$library"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export FONTCONFIG_FILE="$PWD/resources/fonts/fonts.conf"
# Pictures and files the tests keep go to a folder of this run's, so that it may run beside
# another run of the same build.
export VANTREL_TEST_ARTEFACTS="${VANTREL_TEST_ARTEFACTS:-$build/artefacts-dated/${offset//[^0-9a-z+-]/}}"
mkdir -p "$VANTREL_TEST_ARTEFACTS"
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$(vantrel_jobs)" --output-on-failure "$@"
