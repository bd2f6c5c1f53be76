#!/usr/bin/env bash
# Installs the Debian packages the suite needs, once: nothing is fetched when all are present.
# Sourced by run.sh and test.sh.
VANTREL_PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libglib2.0-dev libjpeg-dev libcairo2-dev libpango1.0-dev libgtk-3-dev libpoppler-glib-dev libcups2-dev
  libxml2-dev libplist-dev libicu-dev libcurl4-openssl-dev libarchive-dev nlohmann-json3-dev
  libudev-dev libusb-1.0-0-dev libxtst-dev
  librsvg2-common fonts-urw-base35 fontconfig xvfb xauth xdotool python3 poppler-utils
  lintian desktop-file-utils appstream systemd dpkg-dev util-linux iproute2 passwd procps
  cups-daemon cups-client cups-bsd cups-filters
)

vantrel_install_packages() {
  local missing=()
  for package in "${VANTREL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

vantrel_jobs() { nproc 2>/dev/null || echo 2; }
