#!/usr/bin/env bash
# Repeats the installed-package test and the end-to-end suites, to show that they pass every time
# and not by chance: by default with a busy loop on every core, as on a loaded machine.
#   scripts/repeat-tests.sh [-n RUNS] [--quiet] [--only package|e2e]
#     -n RUNS     how many times each is run (default 10)
#     --quiet     no busy loops: the machine as it is
#     --only ...  the installed-package test alone, or the end-to-end suites alone
# Builds what they need first (the package in build/release, the tests in build/asan, as the
# checkout's owner), then runs them one after the other and prints the passes and failures of
# each. Every run's output, and the artefacts of a failed package run, are kept in
# build/repeat/<start time>/. Not part of ./test.sh. Run it as root or as a person with sudo
# rights (the package test makes a throwaway system).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

runs=10
loaded=1
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs=$2; shift 2 ;;
    --quiet) loaded=""; shift ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: scripts/repeat-tests.sh [-n RUNS] [--quiet] [--only package|e2e]" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "repeat-tests: RUNS must be a number above 0" >&2; exit 2; }
if [ -n "$only" ] && [ "$only" != package ] && [ "$only" != e2e ]; then
  echo "repeat-tests: --only package or --only e2e" >&2
  exit 2
fi
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

vantrel_keep_sudo
vantrel_install_packages
vantrel_use_ccache
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS="suppressions='$PWD/tests/lsan.supp':print_suppressions=0"
export FONTCONFIG_FILE="$PWD/resources/fonts/fonts.conf"
jobs=$(vantrel_jobs)
out="build/repeat/$(date -u +%Y%m%dT%H%M%SZ)"
vantrel_as_owner mkdir -p "$out"

# Every build and run goes in a process group of its own, so that the script, stopped (SIGTERM,
# Ctrl-C, SIGHUP), stops all of it too: a package run's throwaway system, an e2e suite's programs.
# Job control is on only while the job starts, which gives it its group; the group stays in the
# script's session, with its terminal, so that sudo's ticket holds. `wait`, unlike a command in
# the foreground, gives way to the signal at once. Its output goes to the log named, not to the
# script's (where the stop is told).
#   in_own_group WHAT LOG COMMAND...
running_group="" running_what=""
in_own_group() {
  local status=0 log=$2
  running_what=$1
  shift 2
  set -m
  "$@" < /dev/null > "$log" 2>&1 &
  running_group=$!
  set +m
  wait "$running_group" || status=$?
  running_group=""
  return $status
}
# Says what was running and ends it: the group is asked to end, then killed if it has not within
# a minute. A package run is root's: it is ended as root.
stop_running() {
  local signal=$1 number=$2 members deadline
  trap - INT TERM HUP
  echo "repeat-tests: SIG$signal" >&2
  if [ -n "$running_group" ]; then
    members=$(pgrep -d, -g "$running_group" || true)
    echo "repeat-tests: stopping $running_what (process group $running_group):" >&2
    [ -z "$members" ] || ps -o pid=,args= -p "$members" | sed 's/^/  /' >&2
    vantrel_as_root kill -TERM -- "-$running_group" 2>/dev/null || true
    deadline=$((SECONDS + 60))
    while pgrep -g "$running_group" > /dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if pgrep -g "$running_group" > /dev/null; then
      echo "repeat-tests: still running after a minute, killed" >&2
      vantrel_as_root kill -KILL -- "-$running_group" 2>/dev/null || true
    fi
    wait "$running_group" 2>/dev/null || true
    echo "repeat-tests: stopped $running_what" >&2
  fi
  exit $((128 + number))
}
trap 'stop_running INT 2' INT
trap 'stop_running TERM 15' TERM
trap 'stop_running HUP 1' HUP

echo "== building"
if want package; then
  in_own_group "the package build" "$out/package-build.log" vantrel_as_owner scripts/package-check.sh --build build/release \
    || { tail -n 40 "$out/package-build.log"; exit 1; }
fi
if want e2e; then
  vantrel_as_owner cmake -S . -B build/asan -DVANTREL_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug > /dev/null
  in_own_group "the end-to-end build" "$out/e2e-build.log" vantrel_as_owner cmake --build build/asan -j "$jobs" \
    || { tail -n 40 "$out/e2e-build.log"; exit 1; }
fi

# A busy loop on every core, ended (each by its own id) when the script ends however it ends.
busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap 'stop_busy; kill "${VANTREL_SUDO_KEEPER:-}" 2>/dev/null || true' EXIT
if [ -n "$loaded" ]; then
  for _ in $(seq "$jobs"); do
    ( while :; do :; done ) &
    busy+=($!)
  done
  echo "== ${#busy[@]} busy loops, one a core"
else
  echo "== no busy loops (load now: $(cut -d' ' -f1-3 /proc/loadavg))"
fi

package_passed=0 package_failed=0 e2e_passed=0 e2e_failed=0
for run in $(seq "$runs"); do
  if want package; then
    artefacts="$out/package-$run"
    if in_own_group "run $run of the installed-package test" "$out/package-$run.log" \
      vantrel_as_root tests/package/installed-package-test.sh "$(ls build/release/package/*.deb)" "$artefacts" build/release/bin; then
      package_passed=$((package_passed + 1))
      rm -rf "$artefacts"
      result=passed
    else
      package_failed=$((package_failed + 1))
      result="FAILED ($(grep -m 1 "FAILED" "$out/package-$run.log" || tail -n 1 "$out/package-$run.log"))"
    fi
    echo "-- run $run, installed-package test: $result (load $(cut -d' ' -f1 /proc/loadavg))"
  fi
  if want e2e; then
    if in_own_group "run $run of the end-to-end suites" "$out/e2e-$run.log" vantrel_as_owner bash -c \
      'cd build/asan && xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L e2e -j "$1" --output-on-failure' _ "$jobs"; then
      e2e_passed=$((e2e_passed + 1))
      result=passed
    else
      e2e_failed=$((e2e_failed + 1))
      result="FAILED ($(grep -E "tests failed|\*\*\*Failed|\(Failed\)|\(SEGFAULT\)|\(Subprocess aborted\)|\(Timeout\)" "$out/e2e-$run.log" | head -n 3 | tr '\n' ' '))"
    fi
    echo "-- run $run, end-to-end suites: $result (load $(cut -d' ' -f1 /proc/loadavg))"
  fi
done
stop_busy

echo "== $runs runs $([ -n "$loaded" ] && echo "with a busy loop on every core" || echo "without busy loops"); output in $out"
want package && echo "installed-package test: $package_passed passed, $package_failed failed"
want e2e && echo "end-to-end suites: $e2e_passed passed, $e2e_failed failed"
[ $((package_failed + e2e_failed)) -eq 0 ]
