#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the main job.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
vantrel_install_packages
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j "$(vantrel_jobs)"
echo "Built. The device server, the meter simulator and the application are not built yet:"
echo "there is nothing to start."
