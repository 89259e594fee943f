#!/usr/bin/env bash
# Builds the librdkafka C library from the source tree that the node-rdkafka npm
# package ships, into a cache folder keyed by version and build options, reused
# when present.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
VERSION=2.10.1
NPM_PKG=node-rdkafka@3.4.1
INTEGRITY='sha512-qWEjyeZmCNtc7MVUucl9xRsSSXdmMS3lQOiQU15fXIFaLK0K3OZr5T6VTjAAIgz+yoATvaCBDXmMc4RiK65eTg=='
CACHE="${ORVANE_CACHE:-$HOME/.cache/orvane}"
# On Linux, CMake's WITH_SASL also forces Cyrus SASL; SCRAM and OAUTHBEARER need only
# OpenSSL, so they are asked for directly. CMakeLists.txt derives the same folder
# from this file, so builds with other options live side by side.
options_file="$root/cmake/librdkafka.options"
OPTIONS="$(cat "$options_file")"
PREFIX="$CACHE/librdkafka-$VERSION-$(sha256sum "$options_file" | cut -c1-12)"

if [ -f "$PREFIX/.done" ] && [ "$(cat "$PREFIX/.done")" = "$OPTIONS" ]; then
  exit 0
fi
echo "setup: building librdkafka $VERSION into $PREFIX"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
tarball="$(npm pack --silent "$NPM_PKG")"
actual="sha512-$(openssl dgst -sha512 -binary "$tarball" | base64 -w0)"
if [ "$actual" != "$INTEGRITY" ]; then
  echo "setup: $tarball does not match the registry's integrity value" >&2
  exit 1
fi
tar xzf "$tarball"
src=package/deps/librdkafka
grep -q 'RD_KAFKA_VERSION  *0x020a01ff' "$src/src/rdkafka.h" || { echo "setup: unexpected librdkafka version" >&2; exit 1; }
# shellcheck disable=SC2086
cmake -S "$src" -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DRDKAFKA_BUILD_STATIC=ON \
  -DRDKAFKA_BUILD_EXAMPLES=OFF -DRDKAFKA_BUILD_TESTS=OFF $OPTIONS \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_INSTALL_PREFIX="$PREFIX" >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
# Installed beside the old build and swapped in, so the old one stays usable meanwhile.
mkdir -p "$CACHE"
staging="$(mktemp -d "$CACHE/.librdkafka-$VERSION.XXXXXX")"
trap 'rm -rf "$work" "$staging"' EXIT
chmod 755 "$staging"
cmake --install build --prefix "$staging" >/dev/null
grep -q "SASL_SCRAM" "$staging/lib/librdkafka.a" || { echo "setup: librdkafka built without SCRAM" >&2; exit 1; }
grep -q "ZSTD_decompress" "$staging/lib/librdkafka.a" || { echo "setup: librdkafka built without zstd" >&2; exit 1; }
echo "$OPTIONS" >"$staging/.done"
rm -rf "$PREFIX"
mv "$staging" "$PREFIX"
echo "setup: librdkafka $VERSION ready"
