#!/usr/bin/env bash
# Runs the benchmarks; each prints `name=value` lines.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
cd "$root"
status=0
echo "# page logic"
node bench/page/run.mjs || status=1
for b in "$build"/bench_*; do
  [ -x "$b" ] || continue
  echo "# $(basename "$b")"
  "$b" || status=1
done
exit $status
