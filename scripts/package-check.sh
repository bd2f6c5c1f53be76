#!/usr/bin/env bash
# Builds the Debian package from a Release build and checks it: lintian (no errors), the
# desktop entries, the AppStream data, then the package installed into a throwaway system
# (tests/package/installed-package-test.sh: the unit verified and rated, the service started as
# its unit says, the application used by a person in the meters' group and refused to one
# outside it, the package purged).
#   scripts/package-check.sh [BUILD-FOLDER]   (default build/release, shared with run.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
source scripts/packages.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
rm -f "$build"/package/*.deb
mkdir -p "$build"
cmake --build "$build" -j "$(vantrel_jobs)" --target deb > "$build/package-build.log" 2>&1 \
  || { tail -n 40 "$build/package-build.log"; exit 1; }
deb=$(ls "$build"/package/*.deb)
echo "-- $deb"

echo "-- lintian"
# Errors fail the check; the warnings left are explained in the README.
lintian --tag-display-limit 0 --fail-on error "$deb"

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
echo "-- desktop-file-validate"
desktop-file-validate "$contents"/usr/share/applications/*.desktop "$contents"/etc/xdg/autostart/*.desktop
echo "-- appstreamcli validate"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml

echo "-- hardening-check"
# Every program the package installs has the distribution's hardening. Debian 12's own start
# files carry no control-flow protection marks, so no program built there can show them.
hardening-check --nocfprotection "$contents"/usr/bin/* "$contents"/usr/sbin/*

echo "-- installed into a throwaway system"
tests/package/installed-package-test.sh "$deb" "$build/artefacts/installed-package"
