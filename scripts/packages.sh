#!/usr/bin/env bash
# The one list of Debian packages that the build, the tests, the scripts and the benchmarks use,
# and the helpers that run.sh, test.sh and package-check.sh share. Sourced by them.
# scripts/check_packages.py fails when the tree uses a program, Python module, pkg-config module
# or system file that no package on this list brings.
VANTREL_PACKAGES=(
  build-essential cmake pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libglib2.0-dev libjpeg-dev libcairo2-dev libpango1.0-dev libgtk-3-dev libpoppler-glib-dev libcups2-dev
  libxml2-dev libplist-dev libicu-dev libcurl4-openssl-dev libssl-dev libarchive-dev nlohmann-json3-dev
  libudev-dev libusb-1.0-0-dev libxtst-dev
  librsvg2-common fonts-urw-base35 fontconfig xvfb xauth xdotool python3 poppler-utils
  at-spi2-core python3-pyatspi man-db
  lintian desktop-file-utils appstream devscripts systemd dpkg-dev util-linux iproute2 passwd procps gdb
  cups-daemon cups-client cups-bsd cups-filters cups-ipp-utils strace
  tzdata locales faketime libfaketime
)

# Runs a command as root: directly when root already, else through sudo.
vantrel_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs what is missing, once: nothing is fetched when all are present.
vantrel_install_packages() {
  local missing=()
  for package in "${VANTREL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  vantrel_as_root apt-get update -qq
  vantrel_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# True when root (by itself or through sudo) runs in a checkout that belongs to a person.
vantrel_root_in_persons_checkout() {
  [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u .)" -ne 0 ]
}

# Runs a command as the owner of the checkout (the current folder): run by root, or with sudo, in
# a person's checkout, everything it builds stays the person's. As anyone else it runs as is.
vantrel_as_owner() {
  if ! vantrel_root_in_persons_checkout; then
    # Its own status: a bare return in a function that an EXIT trap calls would give the
    # status the script was ending with.
    "$@"
    return $?
  fi
  local owner entry
  owner=$(stat -c %u .)
  entry=$(getent passwd "$owner") || { echo "The checkout's owner (user id $owner) is no user here" >&2; return 1; }
  local name=${entry%%:*} home
  home=$(echo "$entry" | cut -d: -f6)
  # The owner's own home and groups, and no root session's runtime folder or bus.
  setpriv --reuid="$owner" --regid="$(id -g "$name")" --init-groups \
    env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS HOME="$home" USER="$name" LOGNAME="$name" "$@"
}

# Run by root in a person's checkout, runs the command as the owner and ends the calling script
# with its status; otherwise returns at once and the caller goes on as it is.
vantrel_rerun_as_owner() {
  vantrel_root_in_persons_checkout || return 0
  vantrel_as_owner "$@"
  exit
}

# Keeps sudo's ticket fresh while a long run goes on, for a person with sudo rights: asked once
# at the start (one without the rights is told before anything is built), not again in the
# middle. Nothing to do as root, nor in a script a keeping one started. The keeper ends when the
# calling script exits (an EXIT trap of its own).
vantrel_keep_sudo() {
  [ "$(id -u)" -ne 0 ] && [ -z "${VANTREL_SUDO_KEPT:-}" ] || return 0
  sudo -v
  ( while sleep 50; do sudo -n -v || exit 0; done ) > /dev/null 2>&1 &
  VANTREL_SUDO_KEEPER=$!
  export VANTREL_SUDO_KEPT=1
  trap 'kill "$VANTREL_SUDO_KEEPER" 2>/dev/null || true' EXIT
}

# Compilers run through ccache, so a second build of the same sources is quick (a setting the
# caller made stays).
vantrel_use_ccache() {
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
}

# The region whose string tables the build ships: VANTREL_REGION, US (English and Spanish for the
# United States) when unset, or EUROPE (British English and the European languages).
vantrel_region() {
  local region=${VANTREL_REGION:-US}
  if [[ "$region" == "US" || "$region" == "EUROPE" ]]; then
    echo "$region"
  else
    echo "VANTREL_REGION must be US or EUROPE, not \"$region\"" >&2
    return 1
  fi
}

# Compilers and tests run at once: one per core, or VANTREL_JOBS when set (a busy machine).
vantrel_jobs() {
  if [[ "${VANTREL_JOBS:-}" =~ ^[1-9][0-9]*$ ]]; then echo "$VANTREL_JOBS"; else nproc 2>/dev/null || echo 2; fi
}

# Stops the script when the build log $2 of the build folder $1 holds a compiler warning (ccache
# repeats a cached file's warnings too), shown with the lines that place it. The build is cleaned
# then, so that the next run compiles the file again and does not pass unmended.
vantrel_no_compiler_warnings() {
  grep -q "warning:" "$2" || return 0
  echo "-- the build in $1 gave compiler warnings (whole log: $2):"
  grep -B 8 -A 3 "warning:" "$2" | head -n 150 || true
  cmake --build "$1" --target clean
  exit 1
}

# Builds the build folder $1 (further arguments go to cmake --build) with its output shown and
# kept in $1/build.log; stops on a failure or a compiler warning.
vantrel_build_without_warnings() {
  local build=$1
  shift
  cmake --build "$build" "$@" 2>&1 | tee "$build/build.log"
  vantrel_no_compiler_warnings "$build" "$build/build.log"
}
