#!/usr/bin/env bash
# with-keyring.sh COMMAND [ARGS...]: runs COMMAND with a private session bus and
# an unlocked GNOME keyring (empty password: one empty line) in a temporary HOME, so keychain
# code runs against a real Secret Service without touching the user's own. The
# bus is configured by tests/support/session-bus.conf: no service installed on
# the machine (another keyring, a notification daemon) can start on it.
set -euo pipefail
bus_config="$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/session-bus.conf"
tmp="$(mktemp -d)"
cleanup() { rm -rf "$tmp"; }
trap cleanup EXIT
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
rc=0
dbus-run-session --config-file="$bus_config" -- bash -c '
  gnome-keyring-daemon --foreground --unlock --components=secrets < <(echo "") >/dev/null 2>&1 &
  keyring=$!
  # Wait until the daemon owns the Secret Service name on this bus.
  for _ in $(seq 1 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.05
  done
  status=0
  "$@" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit $status
' _ "$@" || rc=$?
exit "$rc"
