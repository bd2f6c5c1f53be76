#!/usr/bin/env bash
# Installs what is missing, builds the Debian package from a Release build and checks it: lintian
# (no errors), the desktop entries, the AppStream data, the hardening of every program, then the
# package installed into a throwaway system (tests/package/installed-package-test.sh: the unit
# verified and rated, the service started as its unit says, the application used by a person in
# the meters' group and refused to one outside it, the package purged).
#   scripts/package-check.sh [BUILD-FOLDER]           (default build/release, shared with run.sh)
#   scripts/package-check.sh --build [BUILD-FOLDER]   only builds and checks the package file
#   VANTREL_REGION=EUROPE scripts/package-check.sh     the European package (default US): its
#                                                      string tables are checked to be that region's
# Run it as root or as a person with sudo rights, from any folder, in a checkout anywhere. The
# build runs as the checkout's owner (also under sudo), so the build folder stays theirs; only
# the throwaway system is made as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

# Builds the package into $build/package and checks the file.
build_and_check() {
  vantrel_use_ccache
  region=$(vantrel_region)
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DVANTREL_REGION="$region" >/dev/null
  rm -f "$build"/package/*.deb
  mkdir -p "$build/artefacts"
  cmake --build "$build" -j "$(vantrel_jobs)" --target deb > "$build/package-build.log" 2>&1 \
    || { tail -n 40 "$build/package-build.log"; exit 1; }
  # The Release build stays free of compiler warnings.
  vantrel_no_compiler_warnings "$build" "$build/package-build.log"
  deb=$(ls "$build"/package/*.deb)
  echo "-- $deb"

  echo "-- lintian"
  # Errors fail the check; the warnings left are explained in the README.
  lintian --tag-display-limit 0 --fail-on error "$deb"

  contents=$(mktemp -d)
  trap 'rm -rf "$contents"' EXIT
  dpkg-deb -x "$deb" "$contents"
  echo "-- string tables of the region $region"
  # The package holds its region's tables, no other, and its description names them.
  local want held
  want=$(sed -n 's/^VANTREL_SHIPPED_STRING_TABLES:INTERNAL=//p' "$build/CMakeCache.txt" | tr ';' '\n' | sort | tr '\n' ' ')
  held=$(find "$contents" -name '*_App_Strings.xml' -printf '%f\n' | sed 's/_App_Strings.xml$//' | sort | tr '\n' ' ')
  echo "   $held"
  [ -n "$want" ] && [ "$held" = "$want" ] || { echo "the package holds the tables $held, not the region's $want" >&2; exit 1; }
  for table in $want; do
    dpkg-deb -f "$deb" Description | grep -qw "$table" || { echo "the package's description does not name $table" >&2; exit 1; }
  done
  echo "-- desktop-file-validate"
  desktop-file-validate "$contents"/usr/share/applications/*.desktop "$contents"/etc/xdg/autostart/*.desktop
  echo "-- appstreamcli validate"
  appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml
  echo "-- hardening-check"
  # Every program the package installs has the distribution's hardening. Debian 12's own start
  # files carry no control-flow protection marks, so no program built there can show them.
  hardening-check --nocfprotection "$contents"/usr/bin/* "$contents"/usr/sbin/*
}

if [ "${1:-}" = --build ]; then
  vantrel_rerun_as_owner scripts/package-check.sh "$@"
  build=${2:-build/release}
  build_and_check
  exit
fi
build=${1:-build/release}
vantrel_keep_sudo
vantrel_install_packages
scripts/package-check.sh --build "$build"

echo "-- installed into a throwaway system"
vantrel_as_root tests/package/installed-package-test.sh "$(ls "$build"/package/*.deb)" "$build/artefacts/installed-package" \
  "$build/bin"
