#!/usr/bin/env bash
# Two Capture Bench instances on one multicast device: the run command opens the master with a
# group of this test's own (scripts/run --group), and its check then opens the second as a
# slave of that run (--slave-of) and must find it connected with no message. The master ends
# with the test.
#   run-slave-check.sh BUILD
set -euo pipefail
top=$(cd "$(dirname "$0")/../../../.." && pwd)
build=$1
log=$(mktemp)
group=$((0x8000 | ($$ & 0x3FFF)))
bash "$top/scripts/run" --prebuilt "$build" --group "$group" >"$log" 2>&1 &
master=$!
folder=""
# Nothing is left behind: the master's run ends and its folder goes.
finish() {
  kill "$master" 2>/dev/null || true
  wait "$master" 2>/dev/null || true
  [ -z "$folder" ] || rm -rf "$folder"
  rm -f "$log"
}
trap finish EXIT
# The master shows its window (connected, as master of the group) before the slave starts.
tries=1200
until grep -q '^run: screenshot' "$log"; do
  if ! kill -0 "$master" 2>/dev/null || [ $((tries -= 1)) -le 0 ]; then
    echo "run-slave-check: the master's run did not show its window:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
folder=$(sed -n "s/^run: this run's files are in //p" "$log")
bash "$top/scripts/run" --prebuilt "$build" --slave-of "$folder" --check
