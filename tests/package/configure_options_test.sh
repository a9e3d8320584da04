#!/usr/bin/env bash
# Every combination of TARVO_GUI, TARVO_SERVICE and TARVO_BENCH configures (with the tests, and
# the smallest build without them), and each looks only for the libraries its parts need.
# Usage: configure_options_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$(realpath "$1")
work=$(mktemp -d /tmp/tarvo-options-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# configure NAME OPTIONS...: configures a scratch build; its cache is $work/NAME/CMakeCache.txt.
configure() {
  local name=$1
  shift
  if ! cmake -S "$source_dir" -B "$work/$name" -G Ninja "$@" >"$work/$name.log" 2>&1; then
    cat "$work/$name.log"
    echo "FAILED: $name does not configure: $*"
    failures=$((failures + 1))
    return 1
  fi
}

# expect NAME found|absent CACHE_ENTRY: whether the configure looked the library up.
expect() {
  local name=$1 want=$2 entry=$3
  if grep -q "^$entry" "$work/$name/CMakeCache.txt"; then
    [ "$want" = found ] && return
    echo "FAILED: $name looked for $entry"
  else
    [ "$want" = absent ] && return
    echo "FAILED: $name did not look for $entry"
  fi
  failures=$((failures + 1))
}

for gui in ON OFF; do
  for service in ON OFF; do
    for bench in ON OFF; do
      name="gui-$gui.service-$service.bench-$bench"
      configure "$name" -DTARVO_GUI=$gui -DTARVO_SERVICE=$service -DTARVO_BENCH=$bench || continue
      [ "$gui" = ON ] && expect "$name" found Qt6_DIR: || expect "$name" absent Qt6_DIR:
      [ "$service" = ON ] && expect "$name" found SQLite3_INCLUDE_DIR: ||
        expect "$name" absent SQLite3_INCLUDE_DIR:
      expect "$name" found GTest_DIR:
    done
  done
done

# Without the tests and the service: no test libraries, no SQLite, no HTTP server library.
name=smallest
if configure "$name" -DTARVO_GUI=OFF -DTARVO_SERVICE=OFF -DTARVO_BENCH=OFF -DTARVO_TESTS=OFF; then
  expect "$name" absent Qt6_DIR:
  expect "$name" absent SQLite3_INCLUDE_DIR:
  expect "$name" absent GTest_DIR:
  expect "$name" absent HTTPLIB_FOUND
  expect "$name" absent XCB_XTEST_FOUND
fi

[ "$failures" -eq 0 ] || exit 1
echo "every combination configures"
