#!/usr/bin/env bash
# The installed tarvo-helper, started by D-Bus activation on a system bus of this script's own.
# Run by install_test.sh as root, inside new mount, network and PID namespaces, while the
# package is installed:
#   unshare --mount --net --pid --fork --mount-proc helper_activation.sh WORK_DIR
# A tmpfs over /run gives the bus its usual address (/run/dbus/system_bus_socket) without
# touching the machine's bus, and the helper's runtime folder stays in the namespace; the
# helper's routes and firewall are those of the empty network namespace; when this script ends,
# the PID namespace takes every process it started along.
#
# The bus is `dbus-daemon --system`: the machine's own system.conf, which reads the installed
# policy from /usr/share/dbus-1/system.d and the installed activation file from
# /usr/share/dbus-1/system-services. Without systemd the bus starts the activation file's Exec=
# through its setuid launch helper (the <servicehelper> of system.conf), which checks the file's
# User= and starts the program as that user; SystemdService= is only used by a bus that systemd
# started (--systemd-activation), which this one is not.
set -euo pipefail

work=$1
name=net.tarvo.VpnClient.Helper1
program=/usr/libexec/tarvovpnclient/tarvo-helper

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

[ "$$" -eq 1 ] || fail "helper_activation.sh runs as the first process of its own PID namespace"
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p /run/dbus
# The machine's local policies give way to one of the test's: root may call the helper (below,
# to keep it from ending by itself while the package is removed; the bus reads its policies again
# when the installed one goes, so that one cannot serve).
mount -t tmpfs -o mode=0755 tmpfs /etc/dbus-1/system.d
cat >/etc/dbus-1/system.d/tarvo-package-test.conf <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="root">
    <allow send_destination="$name"/>
  </policy>
</busconfig>
EOF
dbus-daemon --system --nofork --nopidfile --nosyslog 2>"$work/bus.log" &
for _ in $(seq 100); do
  [ -S /run/dbus/system_bus_socket ] && break
  sleep 0.1
done
[ -S /run/dbus/system_bus_socket ] || { cat "$work/bus.log"; fail "the system bus did not start"; }

# An unprivileged caller's first message to the name starts the helper (Ping needs no polkit).
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  busctl --system --timeout=30 call "$name" / org.freedesktop.DBus.Peer Ping >"$work/ping.out" 2>&1 ||
  { cat "$work/ping.out" "$work/bus.log"; fail "calling $name did not start the helper"; }

busctl --system status "$name" >"$work/owner.txt" ||
  { cat "$work/bus.log"; fail "nobody owns $name after the activation"; }
pid=$(sed -n 's/^PID=//p' "$work/owner.txt")
uid=$(sed -n 's/^UID=//p' "$work/owner.txt")
[ -n "$pid" ] || { cat "$work/owner.txt"; fail "no process owns $name"; }
[ "$(readlink "/proc/$pid/exe")" = "$program" ] ||
  fail "$name is owned by $(readlink "/proc/$pid/exe"), not $program"
[ "$uid" = 0 ] || fail "the helper runs as uid $uid, not as root"
echo "the bus started $program as root (pid $pid in the namespace)"

# The installed polkit action, as polkitd (started by activation in turn) reads it: an active
# local user may connect and change the network, anyone else needs an administrator.
for action in net.tarvo.vpnclient.connect net.tarvo.vpnclient.change-network; do
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    pkaction --verbose --action-id "$action" >"$work/action.txt" 2>&1 ||
    { cat "$work/action.txt"; fail "polkit does not know the action $action"; }
  for line in 'implicit any: *auth_admin$' 'implicit inactive: *auth_admin$' \
    'implicit active: *yes$'; do
    grep -q "$line" "$work/action.txt" || { cat "$work/action.txt"; fail "$action: no '$line'"; }
  done
done
echo "polkit reads the installed actions"

# A call of its own interface reaches it through the installed policy, and polkit refuses an
# unprivileged caller outside an active session (no agent answers for an administrator) a call
# that changes the machine (reading a link's state asks polkit nothing).
helper_call=(busctl --system --timeout=30 call "$name" /net/tarvo/VpnClient/Helper1 "$name")
link_state=("${helper_call[@]}" LinkState u 1)
if setpriv --reuid=nobody --regid=nogroup --clear-groups "${helper_call[@]}" Restore \
  >"$work/refused.txt" 2>&1 ||
  ! grep -q 'not authorised' "$work/refused.txt"; then
  cat "$work/refused.txt"
  fail "an unprivileged caller outside a session was not refused by polkit"
fi
echo "an unprivileged caller outside a session is refused"

# It keeps running until the package's removal stops it (the removal gives back what the helper
# holds by stopping it; without systemd, by SIGTERM). install_test.sh removes the package once
# it finds the file "helper-running" in the work folder.
# Meanwhile a call (as root) every few seconds keeps it from ending by itself when idle.
touch "$work/helper-running"
for tick in $(seq 1200); do
  kill -0 "$pid" 2>/dev/null || break
  [ $((tick % 20)) -ne 0 ] || "${link_state[@]}" >/dev/null 2>&1 || true
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then fail "the helper still runs 120 s after the removal began"; fi
grep -q "tarvo-helper: at stop:" "$work/bus.log" ||
  { cat "$work/bus.log"; fail "the helper did not give back at its stop"; }
echo "the helper ended with the package's removal"
