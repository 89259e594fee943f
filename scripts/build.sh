#!/usr/bin/env bash
# Configures (once) and builds: everything (the page, the backend, the tests and
# the benchmarks), or only the targets named in ORVANE_TARGETS.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"; shift || true
cd "$root"
# Page dependencies, reinstalled only when the lock file changed.
for dir in app tests/e2e; do
  if [ -f "$dir/package-lock.json" ] && ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.orvane-lock" 2>/dev/null; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.orvane-lock)
  fi
done
werror=OFF
[ -n "${CI:-}" ] && werror=ON
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=$werror "$@" >/dev/null
fi
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" ${ORVANE_TARGETS:+--target $ORVANE_TARGETS}
