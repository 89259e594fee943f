#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing, and builds
# librdkafka once into a cache folder outside the clone.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

PACKAGES=(build-essential cmake ninja-build ccache pkg-config libboost1.81-dev
  nlohmann-json3-dev libfmt-dev libhowardhinnant-date-dev uuid-dev libbrotli-dev brotli
  libssl-dev zlib1g-dev liblz4-dev libzstd-dev libsimdjson-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libsecret-1-dev libgcr-3-dev libgtest-dev libgmock-dev xvfb xauth webkit2gtk-driver kcat
  gnome-keyring dbus dbus-x11 openjdk-17-jre-headless maven curl ca-certificates
  xdg-utils postgresql python3 python3-dbus fonts-dejavu-core)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$here/build-librdkafka.sh"
