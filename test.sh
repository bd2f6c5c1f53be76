#!/usr/bin/env bash
# Installs what is missing, checks that the package list brings everything the tree uses, builds
# everything and runs every test: the fuzz targets briefly, the thread-sanitizer stress tests, the
# Debian package (built, checked, installed into a throwaway system and purged), then builds every
# program and benchmark and runs every test under address and undefined-behaviour sanitizers (GUI
# tests under a virtual X server). A compiler warning in any of these builds stops it, as in the
# Release build of the package.
#   ./test.sh          everything, as root or as a person with sudo rights
#   ./test.sh STEP     one step only: fuzz, tsan, package or asan
# Run as root in a person's checkout (also one step alone), the builds run as that person, so the
# checkout stays theirs.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
vantrel_use_ccache
jobs=$(vantrel_jobs)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
# Quoted: the sanitizers split their options at blanks, and a clone's folder may have some.
export LSAN_OPTIONS="suppressions='$PWD/tests/lsan.supp':print_suppressions=0"
export FONTCONFIG_FILE="$PWD/resources/fonts/fonts.conf"

fuzz() {
  echo "== fuzz targets (clang, libFuzzer)"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -DVANTREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  vantrel_build_without_warnings build/fuzz -j "$jobs" --target vantrel_checks
  # Each target lives in tests/fuzz/<name>/ and runs a few seconds, from its seeds in corpus/ when any.
  while read -r fuzzer; do
    [ -n "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    work="build/fuzz/corpus/$name"
    mkdir -p "$work"
    seeds=()
    [ ! -d "tests/fuzz/$name/corpus" ] || seeds=("tests/fuzz/$name/corpus")
    echo "-- $name"
    "$fuzzer" -max_total_time=5 -timeout=10 "$work" "${seeds[@]}" > "build/fuzz/$name.log" 2>&1 \
      || { tail -n 40 "build/fuzz/$name.log"; exit 1; }
    tail -n 1 "build/fuzz/$name.log"
  done < build/fuzz/fuzzers.txt
}

tsan() {
  echo "== thread-sanitizer tests"
  cmake -S . -B build/tsan -DVANTREL_SANITIZE=thread -DVANTREL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  vantrel_build_without_warnings build/tsan -j "$jobs" --target vantrel_checks
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j "$jobs" --output-on-failure)
}

package() {
  echo "== Debian package"
  scripts/package-check.sh build/release
}

asan() {
  echo "== all tests (address and undefined-behaviour sanitizers)"
  cmake -S . -B build/asan -DVANTREL_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug >/dev/null
  vantrel_build_without_warnings build/asan -j "$jobs"
  cd build/asan
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest -j "$jobs" --output-on-failure
}

if [ $# -gt 0 ]; then
  case "$1" in
    # A step that only builds and tests runs as the checkout's owner, also when started by root
    # or with sudo, so the build folders stay theirs; the package step changes user itself.
    fuzz|tsan|asan) vantrel_rerun_as_owner ./test.sh "$1"; "$1"; exit ;;
    package) package; exit ;;
    *) echo "usage: ./test.sh [fuzz|tsan|package|asan]" >&2; exit 2 ;;
  esac
fi

vantrel_keep_sudo
vantrel_install_packages
echo "== the package list brings every program and module the tree uses"
python3 scripts/check_packages.py
./test.sh fuzz
./test.sh tsan
./test.sh package
./test.sh asan
