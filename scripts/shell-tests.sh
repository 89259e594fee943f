#!/usr/bin/env bash
# The shell's credential tests: against a private keyring, then once more
# with no secret service at all.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$1"
"$here/with-keyring.sh" "$bin" --gtest_brief=1
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" ORVANE_EXPECT_NO_SECRET_SERVICE=1 "$bin" --gtest_brief=1
