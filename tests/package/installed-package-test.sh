#!/usr/bin/env bash
# Installs the Debian package into a throwaway system and uses it as people would:
#   installed-package-test.sh PACKAGE.deb ARTEFACTS-FOLDER [PROGRAMS-WITH-SYMBOLS-FOLDER]
# The throwaway system is a mount, PID and network namespace of this test: /etc, /usr, /var,
# /home and /root are overlays whose changes live in a tmpfs, /run and /tmp are empty, and
# nothing runs as init (no systemd, no udev), so the machine's own system, services and users
# are never touched and everything the test starts ends with it. Needs root. The checkout and the
# artefacts folder may lie anywhere, below those folders too: the package and this test's files
# go in, and the artefacts come out, through a folder of the test's own that stays reachable
# inside (/run/vantrel-carry); the artefacts get the owner of the folder they are kept in. At a
# failure every thread's stack of each program of the package still running is kept too; the
# package's programs are stripped, so the build's own copies (the optional third folder) name the
# functions in those stacks.
set -euo pipefail
deb=$(realpath "$1")
artefacts=$(realpath -m "$2")
symbols=${3:+$(realpath -m "$3")}
here=$(cd "$(dirname "$0")" && pwd)
# The programs in a listing of the package's files (dpkg -L, dpkg-deb --contents).
package_programs() { grep -oE '/usr/(bin|sbin)/[^/ ]+$' || true; }

if [ -z "${VANTREL_THROWAWAY_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "installed-package-test: needs root to make a throwaway system"; exit 1; }
  rm -rf "$artefacts"
  mkdir -p "$artefacts"
  carry=$(mktemp -d)
  trap 'rm -rf "$carry"' EXIT
  mkdir "$carry/test" "$carry/artefacts"
  cp "$deb" "$carry/"
  cp -r "$here/." "$carry/test/"
  if [ -n "$symbols" ]; then
    mkdir "$carry/symbols"
    for program in $(dpkg-deb --contents "$deb" | package_programs); do
      [ ! -f "$symbols/${program##*/}" ] || cp "$symbols/${program##*/}" "$carry/symbols/"
    done
  fi
  status=0
  env VANTREL_THROWAWAY_INSIDE=1 unshare --mount --propagation private --pid --fork --kill-child --mount-proc --net --uts \
    "$carry/test/$(basename "$0")" "$carry/$(basename "$deb")" "$carry/artefacts" || status=$?
  cp -r "$carry/artefacts/." "$artefacts/"
  chown -R --reference="$(dirname "$artefacts")" "$artefacts"
  exit $status
fi

fail() {
  echo "installed-package-test: FAILED: $*" >&2
  keep_at_failure
  exit 1
}
# What whoever reads the artefacts needs: the screen at this moment, the people's control maps
# and every program's whole output (the others' logs are written there as the programs run).
keep_at_failure() {
  local person file
  [ -z "${framebuffer:-}" ] || [ ! -e "$framebuffer" ] || python3 "$here/screen.py" screenshot "$framebuffer" "$artefacts/at-failure.png" || true
  for person in ann bob; do
    for file in control-map.txt control-map.txt.seen; do
      [ ! -f "/tmp/$person/$file" ] || cp "/tmp/$person/$file" "$artefacts/$person-$file"
    done
  done
  [ ! -f "${meter_out:-}" ] || cp "$meter_out" "$artefacts/metersim.log"
  ps -eo pid,user,stat,wchan:32,etimes,args > "$artefacts/processes.txt" 2>&1 || true
  keep_stacks
  echo "installed-package-test: the screen, the control maps, each program's output, the processes and the stacks of" \
    "those of the package and the X server are in the artefacts folder" >&2
}
# Every thread's stack of each program of the package that still runs, and of the X server they
# draw on, with what each thread waits in and the files it holds open: stacks-PROGRAM-PID.txt.
keep_stacks() {
  local program pid with_symbols
  for program in $(dpkg -L vantrel-obrixa 2>/dev/null | package_programs); do
    # The build's copy only when it is the very program installed (else its names would mislead).
    with_symbols=$carried/symbols/${program##*/}
    [ -f "$with_symbols" ] && [ "$(build_id "$with_symbols")" = "$(build_id "$program")" ] || with_symbols=$program
    for pid in $(pgrep -x "$(echo "${program##*/}" | cut -c1-15)"); do
      [ "$(readlink "/proc/$pid/exe")" != "$program" ] || keep_stack "$pid" "$with_symbols"
    done
  done
  [ -z "${xvfb:-}" ] || ! kill -0 "$xvfb" 2>/dev/null || keep_stack "$xvfb" "$(readlink "/proc/$xvfb/exe")"
}
build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/^ *Build ID: //p'; }
keep_stack() {
  local pid=$1 program=$2 task
  {
    echo "# $(tr '\0' ' ' < "/proc/$pid/cmdline") (user $(stat -c %U "/proc/$pid"))"
    timeout 60 gdb -nx -q -batch -ex "set pagination off" -ex "thread apply all bt" "$program" "$pid" 2>&1
    echo "# threads: name, state, kernel wait"
    for task in /proc/"$pid"/task/*; do
      echo "$(basename "$task") $(cat "$task/comm") $(awk '{print $3}' "$task/stat") $(cat "$task/wchan" 2>/dev/null)"
    done
    echo "# open files"
    ls -l "/proc/$pid/fd" 2>&1
  } > "$artefacts/stacks-${program##*/}-$pid.txt" 2>&1 || true
}
step() { echo "-- $*"; }
# Waits for a condition (a shell command) with a generous deadline: it must pass on a loaded machine.
wait_for() {
  local what=$1; shift
  local deadline=$((SECONDS + 120))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$what: not within 120 s"
    sleep 0.05
  done
}

# ---- the throwaway system
cd /
# The folder that carries the package in and the artefacts out, held open while /tmp, /run and
# the rest are covered, then put where the test finds it.
exec 9< "$(dirname "$deb")"
ip link set lo up
hostname throwaway
mount -t tmpfs -o mode=1777 tmpfs /tmp
mount -t tmpfs -o mode=0755 tmpfs /run
carried=/run/vantrel-carry
mkdir -m 0700 "$carried"
mount --no-canonicalize --bind /proc/self/fd/9 "$carried"
exec 9<&-
deb="$carried/$(basename "$deb")"
artefacts="$carried/artefacts"
here="$carried/test"
layers=/tmp/.layers
mkdir -m 0700 "$layers"
mount -t tmpfs -o mode=0700 tmpfs "$layers"
# The system as it was, to tell what the package added from what it only changed.
mkdir "$layers/before"
mount --bind -o ro / "$layers/before"
for top in etc usr var home root; do
  mkdir -p "$layers/upper/$top" "$layers/work/$top"
  mount -t overlay overlay -o "lowerdir=/$top,upperdir=$layers/upper/$top,workdir=$layers/work/$top" "/$top"
done
mkdir -p /run/lock /run/user
[ ! -d /run/systemd/system ] || fail "systemd looks like init in the throwaway system"

step "install $(basename "$deb")"
dpkg -i "$deb" > "$artefacts/dpkg-install.log" 2>&1 || { cat "$artefacts/dpkg-install.log"; fail "dpkg -i"; }
unit=/lib/systemd/system/devhubd.service
desktop=/usr/share/applications/com.merinth.VantrelObrixa.desktop
state=/var/lib/vantrel-obrixa
prefs=$state/Library/Preferences
getent passwd vantrel-obrixa >/dev/null || fail "no service user"
getent group vantrel-obrixa >/dev/null || fail "no service group"
grep -q "^keyGroup vantrel-obrixa" "$prefs/com.merinth.mal.mal" || fail "the server's prefs do not name the key file's group"
grep -q 'launchPathname "/usr/bin/vantrel-obrixa"' "$prefs/com.merinth.mal.dosalto" || fail "the driver prefs do not name the application"

step "the unit: systemd-analyze verify and security"
systemd-analyze verify --man=no "$unit" > "$artefacts/systemd-verify.log" 2>&1 || { cat "$artefacts/systemd-verify.log"; fail "systemd-analyze verify"; }
systemd-analyze security --offline=yes --no-pager "$unit" > "$artefacts/systemd-security.log" 2>&1 || true
rating=$(grep -o "Overall exposure level for devhubd.service: .*" "$artefacts/systemd-security.log" || true)
echo "   $rating"
echo "$rating" | grep -Eq ": [0-9.]+ (PERFECT|SAFE|OK)" || { cat "$artefacts/systemd-security.log"; fail "the unit's exposure is above OK"; }

step "people: ann in the group vantrel-obrixa, bob outside it"
# People of the machine's own with these names are not the test's: the throwaway system goes
# without them. Its /etc and /home are overlays, so the machine keeps them as they are.
for person in ann bob; do
  getent passwd "$person" >/dev/null || continue
  for top in etc home; do [ "$(findmnt -n -o FSTYPE "/$top")" = overlay ] || fail "/$top is not the throwaway overlay"; done
  userdel "$person"
  rm -rf "/home/${person:?}"
done
useradd --create-home --shell /bin/bash --groups vantrel-obrixa ann
useradd --create-home --shell /bin/bash bob

step "devhubd as the unit starts it, with a simulated meter plugged in"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
service_user=$(sed -n 's/^User=//p' "$unit")
service_group=$(sed -n 's/^Group=//p' "$unit")
[ -n "$exec_start" ] && [ -n "$service_user" ] && [ -n "$service_group" ] || fail "the unit lacks ExecStart, User or Group"
[ -d "$state" ] && [ "$(stat -c %U "$state")" = "$service_user" ] || fail "the state folder is not the service's"
# Started in the background only (`as_service ... &`): the exec makes the job's pid the program's own.
as_service() { exec setpriv --reuid="$service_user" --regid="$service_group" --init-groups "$@"; }
bus=/tmp/usb-bus
install -d -m 0750 -o "$service_user" -g "$service_group" "$bus"
# shellcheck disable=SC2086 # ExecStart is a command line: split it as systemd does
as_service env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin VANTREL_USB_BUS="$bus" $exec_start > "$artefacts/devhubd.log" 2>&1 &
devhubd=$!
keys=$prefs/com.merinth.mal.keys
wait_for "the key file" test -s "$keys"
wait_for "the server's port in its prefs" grep -q "^tcpPort [1-9]" "$prefs/com.merinth.mal.mal"
[ "$(stat -c '%a %U %G' "$keys")" = "640 $service_user vantrel-obrixa" ] || fail "key file: $(stat -c '%a %U %G' "$keys")"
kill -0 $devhubd || fail "devhubd ended: $(cat "$artefacts/devhubd.log")"

# The default scenario's meter, set up, with its clock at this moment and its history moved
# with it by whole days (metersim's scenario keys), as on the day the scenario was written.
scenario=/tmp/scenario.json
sed -E -e '1s/^\{/{ "clockOffsetMinutes": 0, "moveRecords": "days",/' \
  -e 's/^ "firstStart": [0-9]+/ "firstStart": 1/' /usr/share/vantrel-obrixa/scenarios/dosalto-default.json > "$scenario"
meter_in=/tmp/meter.in
meter_out=/tmp/meter.out
mkfifo -m 0600 "$meter_in"
chown "$service_user" "$meter_in"
: > "$meter_out"
chown "$service_user" "$meter_out"
as_service /usr/bin/metersim --bus "$bus" --scenario "$scenario" < "$meter_in" >> "$meter_out" 2>&1 &
metersim=$!
# The pipe's writing end is held open by a process of its own, so that metersim never reads its
# end between two commands, and not by this shell: a descriptor of the shell's would be handed
# down to everything it starts (the applications, meterwake, the X server).
sleep infinity > "$meter_in" &
meter_in_held=$!
wait_for "the meter plugged in" grep -q "plugged" "$meter_out"

step "an X server"
mkdir -p /tmp/fb
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp -ac -fbdir /tmp/fb 8> /tmp/display > "$artefacts/xvfb.log" 2>&1 &
xvfb=$!
wait_for "the X server" grep -qs "[0-9]" /tmp/display
display=":$(tr -d '\n' < /tmp/display)"
framebuffer=/tmp/fb/Xvfb_screen0

# Starts what the desktop entry `entry` starts, as `person`, the way the desktop does: its Exec
# line, in a session with the person's own runtime folder. The control map is the test's hook.
launch_as() {
  local person=$1 entry=$2 log=$3 uid exec_line
  uid=$(id -u "$person")
  install -d -m 0700 -o "$person" -g "$person" "/run/user/$uid" "/tmp/$person"
  exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed -E 's/ ?%[fFuUdDnNickvm]//g')
  # shellcheck disable=SC2086 # the Exec line is a command line
  setpriv --reuid="$person" --regid="$person" --init-groups env -i HOME="/home/$person" USER="$person" \
    LOGNAME="$person" PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$display" XDG_RUNTIME_DIR="/run/user/$uid" \
    LANG=C.UTF-8 NO_AT_BRIDGE=1 VANTREL_CONTROL_MAP="/tmp/$person/control-map.txt" \
    $exec_line > "$log" 2>&1 &
  launched=$!
}
# The application running as `person`, or nothing.
application_of() {
  local uid pid
  uid=$(id -u "$1")
  for pid in $(pgrep -u "$uid" -x vantrel-obrixa); do
    [ "$(readlink "/proc/$pid/exe")" = /usr/bin/vantrel-obrixa ] && echo "$pid"
  done
  return 0
}

# ---- the meters' group against every other local user

as_bob() { setpriv --reuid=bob --regid=bob --init-groups env -i HOME=/home/bob PATH=/usr/bin:/bin "$@"; }
# Conditions wait_for looks at afresh each time (an argument such as "$(...)" is worked out once).
count_lines() { grep -c "^$1\$" "$2" || true; }
count_above() { local floor=$1; shift; [ "$("$@")" -gt "$floor" ]; }
# Whether $1 seconds have passed since $2 (a value of $SECONDS): a window watched for what must not come.
watched_for() { [ $((SECONDS - $2)) -ge "$1" ]; }
application_runs() { [ -n "$(application_of "$1")" ]; }
application_gone() { [ -z "$(application_of "$1")" ]; }
recorded_port() { sed -n 's/^tcpPort \([0-9]*\).*/\1/p' "$prefs/com.merinth.mal.mal"; }
recorded_port_is_not() { local now; now=$(recorded_port); [ -n "$now" ] && [ "$now" != "$1" ]; }
plug_meter() {
  local before; before=$(count_lines plugged "$meter_out")
  echo plug > "$meter_in"
  wait_for "the meter plugged in" count_above "$before" count_lines plugged "$meter_out"
}
unplug_meter() {
  local before; before=$(count_lines unplugged "$meter_out")
  echo unplug > "$meter_in"
  wait_for "the meter unplugged" count_above "$before" count_lines unplugged "$meter_out"
}
# What the test holds or hands to one program on purpose (the meter's control pipe, the X
# server's display file, the carrying folder) reaches no program of the package but as the
# standard input and output it gives them.
holds_none_of_the_tests() {
  local pid fd target
  for pid in "$@"; do
    for fd in "/proc/$pid/fd/"*; do
      [ "${fd##*/}" -gt 2 ] || continue
      target=$(readlink "$fd") || continue
      case "$target" in
        "$meter_in" | "/tmp/display" | "$carried" | "$carried"/*)
          fail "$(cat "/proc/$pid/comm") ($pid) holds the test's $target as its descriptor ${fd##*/}" ;;
      esac
    done
  done
}
stop_application_of() {
  local pid
  for pid in $(application_of "$1"); do kill -TERM "$pid"; done
  wait_for "$1's application ended" application_gone "$1"
}

# meterwake counts only the person's own programs: bob's copy of the application, or any
# program of bob's named like it, does not keep ann's from starting. The meter is unplugged
# and meterwake runs when this is called.
meterwake_starts_though_others_run() {
  local other bob_uid
  bob_uid=$(id -u bob)
  install -d -m 0755 -o bob -g bob /tmp/bob
  install -m 0755 -o bob -g bob /bin/sleep /tmp/bob/vantrel-obrixa
  for other in "bob's application" "bob's program named vantrel-obrixa"; do
    step "meterwake starts ann's application while $other runs"
    if [ "$other" = "bob's application" ]; then
      launch_as bob "$desktop" "$artefacts/bob-copy.log"
      other_pid=$launched
    else
      as_bob /tmp/bob/vantrel-obrixa 600 &
      other_pid=$!
    fi
    wait_for "$other runs" pgrep -u "$bob_uid" -x vantrel-obrixa >/dev/null
    plug_meter
    wait_for "meterwake started ann's application while $other runs" application_runs ann
    ! grep -q "already running" "$artefacts/ann-meterwake.log" || fail "meterwake took $other for ann's"
    stop_application_of ann
    unplug_meter
    kill -TERM "$other_pid"; wait "$other_pid" || true
  done
}

# While ann's application and meterwake run, the device server stops and bob takes its port:
# he gets nothing, not one byte. The server comes back on the next port; nothing bob has seen
# opens it, and even the right key, which root copies to him here, is refused because of who he
# is. Ann's programs come back to the server by themselves and the application shows the meter.
outsider_holds_the_port() {
  local port new_port folder=/tmp/bob/outsider bob_uid logins
  bob_uid=$(id -u bob)
  port=$(recorded_port)
  install -d -m 0700 -o bob -g bob "$folder"
  install -m 0644 "$here/outsider.py" /tmp/bob/outsider.py
  logins=$(grep -c "Login Launch client" "$artefacts/devhubd.log")

  step "devhubd stops and bob takes its port $port"
  kill -TERM $devhubd; wait $devhubd || true
  as_bob python3 /tmp/bob/outsider.py hold "$port" "$folder" > "$artefacts/outsider-hold.log" 2>&1 &
  holder=$!
  wait_for "bob holds the port" test -e "$folder/listening"
  # The application meterwake started writes where meterwake does: both say it, once each.
  wait_for "meterwake and the application tell who holds the port" count_above 1 \
    grep -c "port $port is held by a program of the user bob (uid $bob_uid)" "$artefacts/ann-meterwake.log"
  python3 "$here/drive-installed-app.py" port-held "$display" /tmp/ann/control-map.txt "$framebuffer" "$artefacts" "$port" bob \
    || fail "ann's application did not tell who holds the port: $(tail -n 20 "$artefacts/ann-meterwake.log")"
  wait_for "ann's programs came to bob's port again and again" count_above 3 grep -c . "$folder/connections"
  [ ! -s "$folder/received" ] || fail "bob received $(stat -c %s "$folder/received") bytes from ann's programs"
  echo "   bob held port $port: $(wc -l < "$folder/connections") connections, 0 bytes received"

  step "devhubd comes back; bob cannot log in, not even with the right key"
  # The driver prefs name a program of the service's own now, as a server that is not what it
  # should be could (see program_off_the_list_is_not_started).
  as_service_write_prefs
  echo "-- restarted" >> "$artefacts/devhubd.log"
  # shellcheck disable=SC2086 # ExecStart is a command line: split it as systemd does
  as_service env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin VANTREL_USB_BUS="$bus" $exec_start >> "$artefacts/devhubd.log" 2>&1 &
  devhubd=$!
  wait_for "devhubd on another port" grep -q "Server Can't use port $port" "$artefacts/devhubd.log"
  wait_for "devhubd records its new port" recorded_port_is_not "$port"
  new_port=$(recorded_port)
  as_bob python3 /tmp/bob/outsider.py try-seen "$new_port" "$folder" > "$artefacts/outsider-seen.log" 2>&1 \
    || fail "bob's tries: $(cat "$artefacts/outsider-seen.log")"
  install -m 0600 -o bob -g bob "$keys" "$folder/keys"
  as_bob python3 /tmp/bob/outsider.py login "$new_port" "$folder/keys" > "$artefacts/outsider-login.log" 2>&1 \
    || fail "bob's logins: $(cat "$artefacts/outsider-login.log")"
  # Refused, or closed by the server before any answer: never let in.
  [ "$(grep -cE " (refused|closed)$" "$artefacts/outsider-login.log")" -eq 3 ] || fail "bob with the keys: $(cat "$artefacts/outsider-login.log")"
  ! grep -qvE " (refused|closed)$" "$artefacts/outsider-seen.log" || fail "bob with what he saw: $(cat "$artefacts/outsider-seen.log")"
  grep -q "Login refused: uid $bob_uid is not a member of the group vantrel-obrixa" "$artefacts/devhubd.log" \
    || fail "devhubd does not say whose login it refused"
  sed 's/^/   bob: /' "$artefacts/outsider-login.log"

  step "ann's programs come back to devhubd by themselves"
  python3 "$here/drive-installed-app.py" reconnected "$display" /tmp/ann/control-map.txt "$framebuffer" "$artefacts" \
    || fail "ann's application did not come back: $(tail -n 20 "$artefacts/ann-meterwake.log")"
  wait_for "meterwake logged in again" count_above "$logins" grep -c "Login Launch client" "$artefacts/devhubd.log"
  [ ! -s "$folder/received" ] || fail "bob received bytes after all"
  kill -TERM $holder; wait $holder || true
}

# The driver prefs (a file the service can write) name, besides the application, a program of
# the service's own that the installed list does not name.
as_service_write_prefs() {
  as_service_run sh -c "printf '#!/bin/sh\ntouch /tmp/off-the-list-ran\n' > $state/off-the-list && chmod 0755 $state/off-the-list"
  as_service_run sh -c "printf 'readMeter 1\r\nlaunchPathname \"/usr/bin/vantrel-obrixa;$state/off-the-list\"\r\n' > $prefs/com.merinth.mal.dosalto"
}
as_service_run() { setpriv --reuid="$service_user" --regid="$service_group" --init-groups "$@"; }

# devhubd as the unit starts it, again, its output added to devhubd.log; its pid in $devhubd.
start_devhubd() {
  echo "-- started again" >> "$artefacts/devhubd.log"
  # shellcheck disable=SC2086 # ExecStart is a command line: split it as systemd does
  as_service env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin VANTREL_USB_BUS="$bus" $exec_start >> "$artefacts/devhubd.log" 2>&1 &
  devhubd=$!
}
# What the administrator runs to mend the device server's files, as its log and the alert say.
mend_with_dpkg_reconfigure() {
  DEBIAN_FRONTEND=noninteractive dpkg-reconfigure vantrel-obrixa > "$artefacts/dpkg-reconfigure-$1.log" 2>&1 \
    || fail "dpkg-reconfigure: $(cat "$artefacts/dpkg-reconfigure-$1.log")"
  [ "$(stat -c '%a %U' "$prefs")" = "755 $service_user" ] || fail "the folder after dpkg-reconfigure: $(stat -c '%a %U' "$prefs")"
}

# The device server's preferences folder is made open to all, without an upgrade, devhubd serving
# on: bob puts a key file and a port record of his own there, naming a port he listens on. Ann's
# application comes to his port again and again and in 30 s sends him nothing; she is told, as of a
# damaged key file, the command that mends it. An administrator runs it: bob's port record is
# set aside and the folder is the server's again; devhubd, started again, sets bob's key file
# aside and makes new keys, and ann's application reads the meter by itself.
outsider_files_in_a_folder_open_to_all() {
  local folder=/tmp/bob/open-folder port bob_uid service_uid untrusting since
  bob_uid=$(id -u bob)
  service_uid=$(id -u "$service_user")
  step "the preferences folder made open to all: bob leaves a key file and a port record of his own there"
  install -d -m 0700 -o bob -g bob "$folder"
  chmod 0777 "$prefs"
  as_bob python3 /tmp/bob/outsider.py hold 0 "$folder" > "$artefacts/outsider-open-folder.log" 2>&1 &
  holder=$!
  wait_for "bob holds a port" test -s "$folder/listening"
  port=$(cat "$folder/listening")
  as_bob sh -c "printf 'readWriteKey 0011223344556677\r\nreadOnlyKey 1011223344556677\r\nlaunchKey 2011223344556677\r\n' > $prefs/bob.new &&
    chmod 0644 $prefs/bob.new && mv -f $prefs/bob.new $keys &&
    printf 'tcpPort $port\r\n' > $prefs/bob.new && chmod 0644 $prefs/bob.new && mv -f $prefs/bob.new $prefs/com.merinth.mal.mal" \
    || fail "bob could not leave his files"
  [ "$(stat -c %U "$keys" "$prefs/com.merinth.mal.mal" | sort -u)" = bob ] || fail "bob's files are not in place"
  launch_as ann "$desktop" "$artefacts/ann-untrusted.log"
  untrusting=$launched
  since=$SECONDS
  python3 "$here/drive-installed-app.py" untrusted "$display" /tmp/ann/control-map.txt "$framebuffer" "$artefacts" \
    || fail "ann's application did not tell her (bob received $(stat -c %s "$folder/received" 2>/dev/null || echo 0) bytes):" \
      "$(tail -n 20 "$artefacts/ann-untrusted.log")"
  wait_for "ann's application came to bob's port again and again" count_above 2 grep -c . "$folder/connections"
  wait_for "30 s of ann's application running" watched_for 30 "$since"
  [ ! -s "$folder/received" ] || fail "bob received $(stat -c %s "$folder/received") bytes from ann's application"
  grep -qF "the key file [$keys] is not trusted: its folder [$prefs] may be written by others (owner $service_user (uid $service_uid), mode 0777)" \
    "$artefacts/ann-untrusted.log" || fail "ann's application does not say why: $(grep -m 3 "key file" "$artefacts/ann-untrusted.log")"
  echo "   bob listened on port $port for $((SECONDS - since)) s: $(wc -l < "$folder/connections") connections from ann's application, 0 bytes received"

  step "an administrator runs dpkg-reconfigure vantrel-obrixa and devhubd starts again: ann reads the meter"
  mend_with_dpkg_reconfigure open-folder
  grep -qF "$prefs/com.merinth.mal.mal could have been changed by another user: it is kept as" "$artefacts/dpkg-reconfigure-open-folder.log" \
    || fail "dpkg-reconfigure did not set bob's port record aside: $(cat "$artefacts/dpkg-reconfigure-open-folder.log")"
  kill -TERM $devhubd; wait $devhubd || true
  start_devhubd
  wait_for "devhubd sets bob's key file aside" grep -qF "The file [$keys] belongs to another user (owner bob (uid $bob_uid), mode 0644): it is kept as" \
    "$artefacts/devhubd.log"
  python3 "$here/drive-installed-app.py" reconnected "$display" /tmp/ann/control-map.txt "$framebuffer" "$artefacts" \
    || fail "ann's application did not read the meter again: $(tail -n 20 "$artefacts/ann-untrusted.log")"
  [ ! -s "$folder/received" ] || fail "bob received bytes after all"
  kill -TERM $holder; wait $holder || true
  kill -TERM $untrusting; wait $untrusting || true
}

# The preferences folder 0770 with bob's group: devhubd, started again, gives it back the
# service's group and mode 0755, and says so. Then the folder given to bob: devhubd, started
# again, ends at once with a status its unit does not start it again on, and its log names the
# folder, bob and the folder's mode, and the command that mends it, once. The administrator runs
# that command and devhubd serves again.
folder_given_to_another_user() {
  local bob_uid bob_gid service_uid service_gid status served prevented
  bob_uid=$(id -u bob)
  bob_gid=$(id -g bob)
  service_uid=$(id -u "$service_user")
  service_gid=$(getent group "$service_group" | cut -d: -f3)
  step "the preferences folder 0770 with bob's group: devhubd gives it back its own group and mode 0755"
  kill -TERM $devhubd; wait $devhubd || true
  chgrp bob "$prefs"
  chmod 0770 "$prefs"
  start_devhubd
  wait_for "devhubd gives the folder back its group and mode" grep -qF "Folder [$prefs] was owner $service_user (uid $service_uid), mode 0770, group bob (gid $bob_gid): given back group $service_group (gid $service_gid) and mode 0755" \
    "$artefacts/devhubd.log"
  [ "$(stat -c '%a %U %G' "$prefs")" = "755 $service_user $service_group" ] || fail "the folder after devhubd: $(stat -c '%a %U %G' "$prefs")"
  grep -F "Folder [$prefs] was" "$artefacts/devhubd.log" | sed 's/^/   /'

  step "the preferences folder given to bob: devhubd ends and says whose the folder is and what mends it"
  kill -TERM $devhubd; wait $devhubd || true
  chown bob "$prefs"
  start_devhubd
  status=0; wait $devhubd || status=$?
  prevented=$(sed -n 's/^RestartPreventExitStatus=//p' "$unit")
  case " $prevented " in
    *" $status "*) [ $status -ne 0 ] || fail "devhubd on bob's folder ended with status 0" ;;
    *) fail "devhubd on bob's folder ended with status $status, which its unit starts it again on (RestartPreventExitStatus=$prevented): $(tail -n 5 "$artefacts/devhubd.log")" ;;
  esac
  [ "$(grep -cF "Preferences folder [$prefs] refused" "$artefacts/devhubd.log")" -eq 1 ] || fail "devhubd says the refusal more than once"
  echo "   devhubd ended with status $status; the unit does not start it again on: $prevented"
  grep -qF "Preferences folder [$prefs] refused: it belongs to another user (owner bob (uid $bob_uid), mode 0755); an administrator mends it with: sudo dpkg-reconfigure vantrel-obrixa" \
    "$artefacts/devhubd.log" || fail "devhubd does not say whose the folder is and what mends it: $(tail -n 5 "$artefacts/devhubd.log")"
  grep -F "Preferences folder [$prefs] refused" "$artefacts/devhubd.log" | sed 's/^/   /'
  mend_with_dpkg_reconfigure given-folder
  served=$(grep -c "MALServer started on port" "$artefacts/devhubd.log")
  start_devhubd
  wait_for "devhubd serves again" count_above "$served" grep -c "MALServer started on port" "$artefacts/devhubd.log"
}

# The folder above the preferences folder made a link into a folder open to all: devhubd, started
# again, ends with a status its unit does not start it again on, naming the link and saying that
# dpkg-reconfigure does not mend a link. What ann's application tells for it (the link removed,
# then dpkg-reconfigure) mends it: devhubd serves again.
link_on_the_way_to_the_folder() {
  local open=/tmp/open-library status prevented served
  step "the folder above the preferences folder a link into a folder open to all: devhubd names the link"
  kill -TERM $devhubd; wait $devhubd || true
  install -d "$open"
  cp -a "$state/Library/." "$open/"
  # cp -a gives the folder the owner and mode of the one copied: it is root's, open to all.
  chown root:root "$open"
  chmod 0777 "$open"
  mv "$state/Library" "$state/Library.before-link"
  ln -s "$open" "$state/Library"
  start_devhubd
  status=0; wait $devhubd || status=$?
  prevented=$(sed -n 's/^RestartPreventExitStatus=//p' "$unit")
  case " $prevented " in
    *" $status "*) [ $status -ne 0 ] || fail "devhubd through the link ended with status 0" ;;
    *) fail "devhubd through the link ended with status $status, which its unit starts it again on: $(tail -n 5 "$artefacts/devhubd.log")" ;;
  esac
  grep -qF "Preferences folder [$prefs] refused: it lies in [$open], which may be written by others (owner root (uid 0), mode 0777), where the link [$state/Library] leads; sudo dpkg-reconfigure vantrel-obrixa does not mend a link: an administrator replaces the link [$state/Library] by a folder, then runs: sudo dpkg-reconfigure vantrel-obrixa" \
    "$artefacts/devhubd.log" || fail "devhubd does not name the link: $(tail -n 3 "$artefacts/devhubd.log")"
  grep -F "where the link [$state/Library] leads" "$artefacts/devhubd.log" | sed 's/^/   /'

  step "sudo rm $state/Library && sudo dpkg-reconfigure vantrel-obrixa: devhubd serves again"
  rm "$state/Library"
  mend_with_dpkg_reconfigure link
  if [ -L "$state/Library" ] || [ ! -d "$state/Library" ]; then fail "no folder in the link's place"; fi
  served=$(grep -c "MALServer started on port" "$artefacts/devhubd.log")
  start_devhubd
  wait_for "devhubd serves again" count_above "$served" grep -c "MALServer started on port" "$artefacts/devhubd.log"
}

# meterwake starts only programs of the list the package installs: the program the service
# named is refused (and said so); ann's application, on the list, is started as ever.
program_off_the_list_is_not_started() {
  step "meterwake refuses a program the driver prefs name but the installed list does not"
  stop_application_of ann
  unplug_meter
  plug_meter
  wait_for "meterwake started ann's application" application_runs ann
  wait_for "meterwake says why it refused the other" grep -q \
    "\[$state/off-the-list\] refused: not in the list of programs \[/etc/vantrel-obrixa/launch-programs\]" "$artefacts/ann-meterwake.log"
  [ ! -e /tmp/off-the-list-ran ] || fail "meterwake started a program that is not on the list"
}

step "ann reads the meter and writes a change back through the installed application"
launch_as ann "$desktop" "$artefacts/ann-application.log"
ann_app=$launched
python3 "$here/drive-installed-app.py" member "$display" /tmp/ann/control-map.txt "$framebuffer" "$artefacts" "$meter_in" "$meter_out" \
  || fail "ann could not use the meter: $(tail -n 20 "$artefacts/ann-application.log")"
holds_none_of_the_tests "$ann_app"
ann_uid=$(id -u ann)
for folder in "/home/ann/.local/share/vantrel-obrixa/Applications/Vantrel Obrixa" "/run/user/$ann_uid/vantrel-obrixa/tmp/Merinth/Vantrel_Obrixa"; do
  [ "$(stat -c '%a %U' "$folder")" = "700 ann" ] || fail "$folder: $(stat -c '%a %U' "$folder" 2>&1)"
done
kill -TERM $ann_app; wait $ann_app || true

step "meterwake, started in ann's session, starts the application when the meter is plugged in"
unplug_meter
launch_as ann /etc/xdg/autostart/com.merinth.VantrelObrixa.meterwake.desktop "$artefacts/ann-meterwake.log"
meterwake=$launched
wait_for "meterwake logged in" grep -q "Login Launch client" "$artefacts/devhubd.log"
[ -z "$(application_of ann)" ] || fail "the application runs before the meter is plugged in"
meterwake_starts_though_others_run
plug_meter
wait_for "meterwake started the application" application_runs ann
# shellcheck disable=SC2046 # one word a process
holds_none_of_the_tests "$meterwake" $(application_of ann)
outsider_holds_the_port
program_off_the_list_is_not_started
stop_application_of ann
kill -TERM $meterwake; wait $meterwake || true

step "bob, outside the group, is refused"
launch_as bob "$desktop" "$artefacts/bob-application.log"
bob_app=$launched
python3 "$here/drive-installed-app.py" outsider "$display" /tmp/bob/control-map.txt "$framebuffer" "$artefacts" "$artefacts/bob-application.log" bob \
  || fail "bob was not refused as he should be: $(tail -n 20 "$artefacts/bob-application.log")"
holds_none_of_the_tests "$bob_app"
grep -h "key file" "$artefacts/bob-application.log" | head -n 1 | sed 's/^/   /'
# Each person has folders of their own: bob's program is not blocked by ann's folders.
bob_uid=$(id -u bob)
for folder in "/home/bob/.local/share/vantrel-obrixa/Applications/Vantrel Obrixa" "/run/user/$bob_uid/vantrel-obrixa/tmp/Merinth/Vantrel_Obrixa"; do
  [ "$(stat -c '%a %U' "$folder")" = "700 bob" ] || fail "$folder: $(stat -c '%a %U' "$folder" 2>&1)"
done
! grep -q "belongs to another user" "$artefacts/bob-application.log" || fail "bob's program met another user's folder"
kill -TERM $bob_app; wait $bob_app || true

outsider_files_in_a_folder_open_to_all
folder_given_to_another_user
link_on_the_way_to_the_folder

step "the programs' output, which a desktop keeps in the journal, holds none of the patient's data"
for data in Maria Lindqvist Berglund PT-20451; do
  for log in ann-application ann-meterwake ann-untrusted devhubd; do
    ! grep -q "$data" "$artefacts/$log.log" || fail "$data in $log's output: $(grep -m 3 "$data" "$artefacts/$log.log")"
  done
done

step "purge"
# No init runs here: the service is stopped as systemctl would before the package goes.
kill -TERM $devhubd
status=0; wait $devhubd || status=$?
[ $status -eq 0 ] || fail "devhubd ended with status $status on SIGTERM: $(tail -n 5 "$artefacts/devhubd.log")"
echo quit > "$meter_in"
wait $metersim || true
kill -TERM $meter_in_held; wait $meter_in_held || true
kill -TERM $xvfb; wait $xvfb || true
dpkg --purge vantrel-obrixa > "$artefacts/dpkg-purge.log" 2>&1 || { cat "$artefacts/dpkg-purge.log"; fail "dpkg --purge"; }
# What the package and its programs left: anything new outside the people's homes, and changed
# files that name the suite, but for the system's own records (packages, users and groups,
# logs, the manual page index). The service's user stays, as Debian keeps system users.
leftovers=$(cd "$layers/upper" && find . -mindepth 2 ! -type c -printf '%P\n' | sort | while read -r path; do
  case "$path" in
    home/*|root/*|var/lib/dpkg/*|var/log/*|var/cache/man/*) continue ;;
    etc/passwd|etc/group|etc/shadow|etc/gshadow|etc/subuid|etc/subgid|etc/passwd-|etc/group-|etc/shadow-|etc/gshadow-|etc/subuid-|etc/subgid-) continue ;;
  esac
  if [ ! -e "$layers/before/$path" ] && [ ! -L "$layers/before/$path" ]; then
    echo "$path (new)"
  elif [ -f "$layers/upper/$path" ] && grep -Eqi "vantrel|devhubd|meterwake|merinth" "$layers/upper/$path"; then
    echo "$path (names the suite)"
  fi
done)
[ -z "$leftovers" ] || fail "purging left: $leftovers"
[ -d /home/ann/.local/share/vantrel-obrixa ] || fail "purging removed ann's own files"
echo "installed-package-test: passed"
