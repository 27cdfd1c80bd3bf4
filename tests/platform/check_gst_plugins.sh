#!/usr/bin/env bash
# check_gst_plugins.sh LIST COMMAND...: the Windows deployment ships the
# GStreamer plugins named in LIST (cmake/gstreamer-plugins.txt). Runs COMMAND
# (a real call) and fails when it loads a plugin LIST does not name, or when a
# name LIST gives for every platform is no GStreamer plugin.
set -euo pipefail
list="$1"; shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A private registry, filled before the logged run, so that only the plugins
# the run itself loads appear in the log (a registry scan would load them all).
export GST_REGISTRY="$work/registry.bin"
mapfile -t listed < <(awk '/^[a-z0-9]/ { print $1 }' "$list")
[ "${#listed[@]}" -gt 0 ] || fail "no plugins listed in $list"
while read -r name platform; do
  [ "$platform" = all ] || continue
  gst-inspect-1.0 "$name" >/dev/null 2>&1 || fail "$list names '$name', which is no GStreamer plugin here"
done < <(awk '/^[a-z0-9]/ { print $1, $2 }' "$list")

GST_DEBUG="GST_PLUGIN_LOADING:4" GST_DEBUG_NO_COLOR=1 GST_DEBUG_FILE="$work/gst.log" "$@" >"$work/run.log" 2>&1 \
  || { cat "$work/run.log"; fail "the call did not pass"; }
mapfile -t loaded < <(sed -n 's/.*plugin "\([^"]*\)" loaded.*/\1/p' "$work/gst.log" \
  | xargs -r -n1 basename | sed 's/^libgst//; s/\.so$//' | sort -u)
[ "${#loaded[@]}" -gt 0 ] || fail "the call loaded no GStreamer plugin"
echo "plugins a call loads: ${loaded[*]}"

missing=()
for plugin in "${loaded[@]}"; do
  printf '%s\n' "${listed[@]}" | grep -qx "$plugin" || missing+=("$plugin")
done
[ "${#missing[@]}" -eq 0 ] || fail "loaded but not in $list (so not shipped on Windows): ${missing[*]}"
echo "every plugin the call loads is in $list"
