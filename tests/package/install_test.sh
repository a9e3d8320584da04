#!/usr/bin/env bash
# Makes the Debian packages of a build, installs them on this machine, uses what they installed
# as an unprivileged user, then removes and purges them and looks for anything left behind.
# Needs root (exit 77, skipped, otherwise). Usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
client=tarvovpnclient
service=tarvo-service
machine_deploy=/etc/tarvovpnclient/deploy.ini
helper=/usr/libexec/tarvovpnclient/tarvo-helper
helper_unit=/lib/systemd/system/tarvo-helper.service
helper_policy=/usr/share/dbus-1/system.d/net.tarvo.VpnClient.Helper1.conf
helper_activation=/usr/share/dbus-1/system-services/net.tarvo.VpnClient.Helper1.service
helper_action=/usr/share/polkit-1/actions/net.tarvo.vpnclient.policy

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: installing a package needs root"
  exit 77
fi
for package in "$client" "$service"; do
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'installed'; then
    echo "skipped: $package is installed on this machine already; not touching it"
    exit 77
  fi
done
if [ -e /var/lib/tarvovpnclient ] || [ -e /etc/tarvovpnclient ]; then
  echo "skipped: /var/lib/tarvovpnclient or /etc/tarvovpnclient exists and is not this test's"
  exit 77
fi

work=$(mktemp -d /tmp/tarvo-package-test.XXXXXX)
chmod 755 "$work"
activation=
cleanup() {
  # The helper's namespaces end with their first process (unshare --kill-child).
  if [ -n "$activation" ]; then kill "$activation" 2>/dev/null || true; fi
  dpkg --purge "$client" "$service" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

echo "== the packages, made from the build"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack"; }
client_deb=$(ls "$work"/packages/${client}_*.deb)
service_deb=$(ls "$work"/packages/${service}_*.deb)

echo "== their contents"
dpkg-deb -c "$client_deb" | awk '{print $6}' | sed 's,^\.,,' >"$work/client.files"
dpkg-deb -c "$service_deb" | awk '{print $6}' | sed 's,^\.,,' >"$work/service.files"
for file in /usr/bin/tarvo-client /usr/bin/tarvo-cli "$machine_deploy" \
  /usr/share/applications/net.tarvo.vpnclient.desktop \
  /usr/share/metainfo/net.tarvo.vpnclient.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/net.tarvo.vpnclient.svg \
  /usr/share/icons/hicolor/48x48/apps/net.tarvo.vpnclient.png \
  /usr/share/icons/hicolor/256x256/apps/net.tarvo.vpnclient.png \
  /usr/share/man/man1/tarvo-cli.1.gz /usr/share/man/man1/tarvo-client.1.gz \
  /usr/share/doc/tarvovpnclient/copyright \
  "$helper" "$helper_unit" "$helper_policy" "$helper_activation" "$helper_action"; do
  grep -qx "$file" "$work/client.files" || fail "$client lacks $file"
done
for file in /usr/bin/tarvo-service /usr/share/man/man1/tarvo-service.1.gz; do
  grep -qx "$file" "$work/service.files" || fail "$service lacks $file"
done
for dependency in pptp-linux xl2tpd dbus-system-bus polkitd; do
  dpkg-deb -f "$client_deb" Depends | grep -q "$dependency" ||
    fail "$client does not depend on $dependency"
done
dpkg-deb -f "$client_deb" Depends | grep -q 'libqt6widgets6' ||
  fail "$client's dependencies were not computed from its programs"
dpkg-deb -e "$client_deb" "$work/control"
grep -qx "$machine_deploy" "$work/control/conffiles" || fail "$machine_deploy is not a conffile"

echo "== lintian"
# Warnings are fixed or overridden with a reason, so they fail the test as errors do.
lintian --fail-on error,warning "$client_deb" "$service_deb" ||
  fail "lintian reports errors or warnings"

echo "== installed with apt"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "$client_deb" "$service_deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }

echo "== the demo login from /usr/bin, as nobody"
home="$work/home"
mkdir -p "$home"
chown nobody "$home"
as_nobody() {
  echo demo2026 | setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
(cd "$work" && as_nobody tarvo-cli --demo --lang en login --user demo --password-stdin) \
  >"$work/login.out" 2>&1 || { cat "$work/login.out"; fail "tarvo-cli --demo login"; }
cat "$work/login.out"
grep -q 'demo' "$work/login.out" && grep -q 'Overseas' "$work/login.out" ||
  fail "the demo login did not show the account and the areas"
[ "$(command -v tarvo-cli)" = /usr/bin/tarvo-cli ] || fail "tarvo-cli is not the one in /usr/bin"
as_nobody tarvo-service --help >/dev/null || fail "tarvo-service --help"

echo "== the installed client reads $machine_deploy"
cp "$machine_deploy" "$work/deploy.ini.orig"
printf '[service]\nPrimaryCheckHost = nowhere\n' >"$machine_deploy"
status=0
(cd "$work" && as_nobody tarvo-cli --demo --lang en login --user demo --password-stdin) \
  >"$work/broken.out" 2>&1 || status=$?
cp "$work/deploy.ini.orig" "$machine_deploy"
[ "$status" -eq 2 ] && grep -q "$machine_deploy" "$work/broken.out" ||
  { cat "$work/broken.out"; fail "a broken $machine_deploy was not refused by name (exit $status)"; }

echo "== desktop entry and metainfo"
desktop-file-validate /usr/share/applications/net.tarvo.vpnclient.desktop ||
  fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/net.tarvo.vpnclient.metainfo.xml ||
  fail "appstreamcli validate"

echo "== the helper's files"
grep -qx "Exec=$helper" "$helper_activation" || fail "$helper_activation does not start $helper"
grep -qx "ExecStart=$helper" "$helper_unit" || fail "$helper_unit does not start $helper"
systemd-analyze verify --man=no "$helper_unit" || fail "systemd-analyze verify $helper_unit"

echo "== the helper, started by D-Bus activation on a private system bus"
unshare --mount --net --pid --fork --mount-proc --kill-child \
  "$(dirname "$(realpath "$0")")/helper_activation.sh" "$work" &
activation=$!
for _ in $(seq 600); do
  [ -e "$work/helper-running" ] || ! kill -0 "$activation" 2>/dev/null && break
  sleep 0.1
done
if [ ! -e "$work/helper-running" ]; then
  wait "$activation" || true
  activation=
  fail "the helper's D-Bus activation"
fi

echo "== removed, the running helper stopped: nothing left but the conffile"
dpkg -L "$client" "$service" | sort -u >"$work/installed"
dpkg --remove "$client" "$service" >"$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; fail "dpkg --remove"; }
cat "$work/remove.log"
status=0
wait "$activation" || status=$?
activation=
[ "$status" -eq 0 ] || fail "the running helper did not end with the removal"
while read -r path; do
  # Folders stay for others, and so do links to them (/lib is one, with the merged /usr).
  [ -d "$path" ] && continue
  [ -f "$path" ] || [ -L "$path" ] || continue
  [ "$path" = "$machine_deploy" ] && continue
  fail "$path is left after the removal"
done <"$work/installed"
[ -f "$machine_deploy" ] || fail "the removal took $machine_deploy (a conffile stays until purge)"

echo "== purged: nothing left at all"
dpkg --purge "$client" >/dev/null 2>&1  # the service has no conffile: gone on removal
while read -r path; do
  [ -d "$path" ] && continue
  if [ -f "$path" ] || [ -L "$path" ]; then fail "$path is left after the purge"; fi
done <"$work/installed"
for path in /etc/tarvovpnclient /var/lib/tarvovpnclient /usr/share/doc/$client \
  /usr/share/doc/$service; do
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
echo "package install test passed"
