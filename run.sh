#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the main job (scripts/demo.sh): the device
# server with a simulated insulin-calculator meter (90 days of readings up to the computer's
# day) plugged into it, and the windowed application on the user's display. Only the package installs run as root: run by root or with
# sudo in a person's checkout, the build and the programs run as that person.
#   VANTREL_JOBS=N ./run.sh          builds with N compilers at once (default: one per core)
#   VANTREL_REGION=EUROPE ./run.sh   builds the European application (British English and the
#                                    European languages) in place of the US one (English, Spanish)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
region=$(vantrel_region)
vantrel_install_packages
vantrel_use_ccache
echo "== building for the region $region (the first build takes 10 to 30 minutes; later ones reuse it)"
vantrel_as_owner cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF \
  -DVANTREL_REGION="$region" >/dev/null
vantrel_as_owner cmake --build build/release -j "$(vantrel_jobs)"
exec scripts/demo.sh build/release
