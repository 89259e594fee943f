#!/usr/bin/env bash
# Runs the shell's credential tests against a private keyring: a temporary
# home, its own D-Bus session and an unlocked gnome-keyring; then once more
# with no secret service at all.
set -euo pipefail
bin="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" dbus-run-session -- sh -c '
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  echo -n orvane-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$0" --gtest_brief=1' "$bin"
HOME="$home" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" ORVANE_EXPECT_NO_SECRET_SERVICE=1 "$bin" --gtest_brief=1
