#!/usr/bin/env bash
# Builds everything and runs every suite: backend unit tests, the page's logic,
# broker tests against a real Kafka broker, and end-to-end tests of the real
# window. Prints the time of each stage.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
cd "$root"

declare -a summary=()
failed=0
stage() {  # name, command...
  local name=$1; shift
  local t0=$SECONDS
  echo "=== $name"
  if "$@"; then
    summary+=("$(printf '%-14s %4ss  ok' "$name" $((SECONDS - t0)))")
  else
    summary+=("$(printf '%-14s %4ss  FAILED' "$name" $((SECONDS - t0)))")
    failed=$((failed + 1))
  fi
}

# One single-node broker for most tests and one three-node cluster for the
# few that need several brokers, each started once for the whole run.
broker_dir="/tmp/orvane-broker-$$"
broker3_dir="/tmp/orvane-broker3-$$"
stop_brokers() {
  scripts/kafka/broker.sh stop --dir "$broker_dir" >/dev/null 2>&1
  scripts/kafka/broker.sh stop --dir "$broker3_dir" >/dev/null 2>&1
  rm -rf "$broker_dir" "$broker3_dir"
}
trap stop_brokers EXIT

start_brokers() {
  scripts/kafka/broker.sh start --dir "$broker_dir" &
  local one=$!
  scripts/kafka/broker.sh start --nodes 3 --dir "$broker3_dir" &
  local three=$!
  wait $one && wait $three
}

# Bounds that keep a hung suite from eating CI's whole budget.
page_tests() { (cd app && timeout 600 npx vitest run --reporter=dot); }
# Under Xvfb the web view composites with software GL, and on a loaded machine
# WebKit's compositor thread has aborted mid-journey (twice in about twenty
# editor journeys). The journeys check the page, not how it is composited, so
# they run with compositing off; the window benchmarks keep it on.
e2e_tests() { (cd tests/e2e && WEBKIT_DISABLE_COMPOSITING_MODE=1 ORVANE_BINARY="$root/$build/orvane" timeout -k 10 1500 "$root/scripts/with-keyring.sh" node --test --test-concurrency=1 --test-timeout=600000 --test-reporter=spec); }
broker_tests() { timeout -k 10 1200 "$build/orvane_broker_tests" --gtest_brief=1; }

t_all=$SECONDS
stage build scripts/build.sh "$build"
if [ "$failed" -gt 0 ]; then
  printf '%s\n' "${summary[@]}"
  exit 1
fi
# The brokers start in the background while the fast suites run.
start_brokers > "$build/broker-start.log" 2>&1 &
broker_pid=$!
stage unit "$build/orvane_unit_tests" --gtest_brief=1
stage shell scripts/shell-tests.sh "$build/orvane_shell_tests"
stage page page_tests
stage broker-start wait "$broker_pid"
cat "$build/broker-start.log"
export ORVANE_BROKER_ENV="$broker_dir/broker.env" ORVANE_BROKER3_ENV="$broker3_dir/broker.env"
for f in "$ORVANE_BROKER_ENV" "$ORVANE_BROKER3_ENV"; do
  [ -f "$f" ] || { echo "a test broker did not start: $f"; failed=$((failed + 1)); }
done
stage broker broker_tests
stage e2e e2e_tests

echo "=== stage times"
printf '%s\n' "${summary[@]}"
echo "total $((SECONDS - t_all))s"
[ "$failed" -eq 0 ]
