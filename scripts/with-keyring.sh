#!/usr/bin/env bash
# Runs a command with a private keyring: a temporary home, its own D-Bus
# session and an unlocked gnome-keyring, so tests never touch a real one.
set -euo pipefail
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export ORVANE_TEST_HOME="$home"
# The test broker's jars stay in the real home's cache.
export ORVANE_CACHE="${ORVANE_CACHE:-$HOME/.cache/orvane}"
HOME="$home" XDG_RUNTIME_DIR="$home/run" dbus-run-session -- sh -c '
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  echo -n orvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
