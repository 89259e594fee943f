#!/usr/bin/env bash
# Runs the benchmarks; each prints `name=value` lines. One test broker serves
# the whole run unless ORVANE_BROKER_ENV already names one.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
cd "$root"
status=0

if [ -z "${ORVANE_BROKER_ENV:-}" ]; then
  broker_dir="/tmp/orvane-bench-broker-$$"
  trap 'scripts/kafka/broker.sh stop --dir "$broker_dir" >/dev/null 2>&1; rm -rf "$broker_dir"' EXIT
  scripts/kafka/broker.sh start --dir "$broker_dir" >/dev/null || { echo "bench: the test broker did not start"; exit 1; }
  export ORVANE_BROKER_ENV="$broker_dir/broker.env"
fi

echo "# page logic"
node bench/page/run.mjs || status=1
for b in "$build"/bench_*; do
  [ -x "$b" ] || continue
  echo "# $(basename "$b")"
  "$b" || status=1
done
# Window benchmarks drive the real binary under Xvfb, as the end-to-end tests do.
for b in bench/window/*.bench.mjs; do
  [ -f "$b" ] || continue
  echo "# $(basename "$b" .bench.mjs)"
  ORVANE_BINARY="$root/$build/orvane" timeout -k 10 900 scripts/with-keyring.sh node "$b" || status=1
done
exit $status
