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

broker_dir="${ORVANE_BROKER_DIR:-/tmp/orvane-broker-$$}"
export ORVANE_BROKER_DIR="$broker_dir"
stop_broker() { [ -x scripts/kafka/broker.sh ] && scripts/kafka/broker.sh stop --dir "$broker_dir" >/dev/null 2>&1; }
trap stop_broker EXIT

start_broker() {
  scripts/kafka/broker.sh start --dir "$broker_dir" && export ORVANE_BROKER_ENV="$broker_dir/broker.env"
}

page_tests() { (cd app && npx vitest run --reporter=dot --passWithNoTests); }
e2e_tests() { (cd tests/e2e && ORVANE_BINARY="$root/$build/orvane" node --test --test-concurrency=1 --test-reporter=spec); }
broker_tests() { "$build/orvane_broker_tests" --gtest_brief=1; }

t_all=$SECONDS
stage build scripts/build.sh "$build"
if [ "$failed" -gt 0 ]; then
  printf '%s\n' "${summary[@]}"
  exit 1
fi
# The broker starts in the background while the fast suites run.
if [ -x scripts/kafka/broker.sh ]; then
  start_broker > "$build/broker-start.log" 2>&1 &
  broker_pid=$!
fi
stage unit "$build/orvane_unit_tests" --gtest_brief=1
stage page page_tests
if [ -n "${broker_pid:-}" ]; then
  stage broker-start wait "$broker_pid"
  cat "$build/broker-start.log"
  export ORVANE_BROKER_ENV="$broker_dir/broker.env"
  [ -f "$ORVANE_BROKER_ENV" ] || { echo "the test broker did not start"; failed=$((failed + 1)); }
fi
[ -x "$build/orvane_broker_tests" ] && stage broker broker_tests
stage e2e e2e_tests

echo "=== stage times"
printf '%s\n' "${summary[@]}"
echo "total $((SECONDS - t_all))s"
[ "$failed" -eq 0 ]
