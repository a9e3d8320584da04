#!/bin/bash
# tarvo-cli.exe --demo under Wine against the reference service run as a Linux program on
# loopback: login, lines and ping answer as on Linux, and the settings are read from and written
# to the registry (under the demo's own key). Skipped (77) when the Linux build's tarvo-service
# is not there.
#   cli_demo_test.sh TARVO-CLI.EXE TARVO-SERVICE DEPLOY-FILE
set -u
cli=$1 service=$2 deploy=$3
wine=${WINE:-/usr/lib/wine/wine64}
if [ ! -x "$service" ]; then
  echo "no Linux tarvo-service at $service (build the default preset first): skipped"
  exit 77
fi
folder=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

"$service" seed-demo --deploy "$deploy" --db "$folder/demo.sqlite" >/dev/null || exit 1
"$service" serve --deploy "$deploy" --db "$folder/demo.sqlite" --address 127.0.0.1 --port 0 \
  >"$folder/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 50); do
  grep -q "^serving on " "$folder/service.log" && break
  sleep 0.1
done
address=$(sed -n 's/^serving on //p' "$folder/service.log")
[ -n "$address" ] || { cat "$folder/service.log"; exit 1; }
export TARVO_DEMO_SERVICE=$address

# tarvo-cli.exe --demo --lang en ARGS..., logged in as the demo's account where asked.
run() { echo demo2026 | "$wine" "$cli" --demo --lang en "$@" 2>&1; }
expect() {  # expect NAME TEXT OUTPUT
  grep -qF -- "$2" <<<"$3" || { fail "$1: no \"$2\" in:"; echo "$3"; }
}

out=$(run login --user demo --password-stdin)
expect login "UserName：demo" "$out"
expect login "Telecom	5" "$out"
out=$(run lines Telecom --user demo --password-stdin)
expect lines "Telecom 03-BGP" "$out"
out=$(run ping Telecom --passes 1 --user demo --password-stdin)
grep -qE "^Telecom 0[1-5] +[0-9]+ +0%" <<<"$out" || { fail "ping: no measured row in:"; echo "$out"; }
out=$(echo wrong | "$wine" "$cli" --demo --lang en login --user demo --password-stdin 2>&1)
grep -q "UserName：demo" <<<"$out" && fail "login with a wrong password was let in"

# Settings: a change is kept in the registry (under the demo's own key) and shown by the next run.
registry() {
  "$wine" reg query 'HKCU\SOFTWARE\tarvovpnclient-demo\Software\tarvovpnclient' /v taskmincheck \
    2>&1 | tr -d '\r'
}
for state in off on; do
  run settings set minimize "$state" >/dev/null
  out=$(run settings show)
  expect "settings $state" "minimize	$state" "$out"
  number=$([ "$state" = on ] && echo 0x1 || echo 0x0)
  out=$(registry)
  grep -qE "taskmincheck +REG_DWORD +$number" <<<"$out" || { fail "registry $state:"; echo "$out"; }
done

# The demo refuses a service off loopback (its account and password would go there).
out=$(TARVO_DEMO_SERVICE=192.0.2.1:80 run login --user demo --password-stdin)
expect "off-loopback" "must be on loopback" "$out"

# Outside the demo the run stands on the machine's own backends: its settings are the user's
# own registry key, apart from the demo's.
"$wine" reg add 'HKCU\SOFTWARE\tarvovpnclient' /v taskmincheck /t REG_DWORD /d 1 /f >/dev/null 2>&1
out=$("$wine" "$cli" --lang en settings show 2>&1)
status=$?
[ "$status" = 0 ] || { fail "a run outside the demo ended with $status:"; echo "$out"; }
expect "outside the demo" "minimize	on" "$out"

[ "$failures" = 0 ] && echo "passed"
exit $((failures > 0))
