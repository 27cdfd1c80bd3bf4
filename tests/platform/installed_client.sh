#!/usr/bin/env bash
# installed_client.sh CMAKE BUILD_DIR SERVER: the install step yields a working
# tree. Installs the "client" component to a temporary prefix, starts the
# installed client against a development server process under X (Xvfb) and
# waits until it talks to the server with its views loaded.
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24" bash "$0" "$@"
fi
# A session bus of its own, so the keyring started below is this run's only;
# its configuration lets no service installed on the machine start there.
if [ -z "${VELKARI_INSTALLED_CLIENT_BUS:-}" ]; then
  export VELKARI_INSTALLED_CLIENT_BUS=1
  exec dbus-run-session --config-file="$(cd "$(dirname "$0")/../support" && pwd)/session-bus.conf" -- bash "$0" "$@"
fi
cmake_bin="$1"; build="$2"; server_bin="$3"
work="$(mktemp -d)"
server_pid=""; client_pid=""
cleanup() {
  # What the stopped processes exit with is not this test's result.
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in install cli server keyring client; do [ -s "$work/$f.log" ] && { echo "-- $f.log"; tail -n 40 "$work/$f.log"; }; done; exit 1; }

"$cmake_bin" --install "$build" --prefix "$work/prefix" --component client >"$work/install.log" 2>&1 \
  || fail "install failed"
client="$work/prefix/bin/velkari"
[ -x "$client" ] || fail "no bin/velkari in the installed tree"
[ -x "$work/prefix/bin/velkari-cli" ] || fail "no bin/velkari-cli in the installed tree"
"$work/prefix/bin/velkari-cli" --help >"$work/cli.log" 2>&1 || fail "the installed velkari-cli does not start"
[ ! -e "$work/prefix/bin/velkari-devserver" ] || fail "the development server is part of the client component"
# Nothing of the build tree may be needed at run time.
if readelf -d "$client" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then
  fail "the installed client still looks for libraries in the build tree"
fi

port=$(( 20000 + RANDOM % 20000 ))
echo "demo-Sifre-42" > "$work/pw"
"$server_bin" --port "$port" --data "$work/data" --seed-demo --demo-password-file "$work/pw" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 300); do grep -q "ready in" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q "ready in" "$work/server.log" || fail "the development server did not start"

# A fresh user: no stored settings or session from the developer's own runs.
# The client keeps its session key in the system keyring; a fresh user has
# none, and creating one would open a password prompt that nobody answers
# here, so an unlocked keyring is made for this user first.
mkdir -p "$work/home"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache"
printf 'installed-client-test' | gnome-keyring-daemon --unlock --components=secrets >"$work/keyring.log" 2>&1 \
  || fail "no keyring for the test user"
QT_QPA_PLATFORM=xcb "$client" --base-url "http://127.0.0.1:$port/" >"$work/client.log" 2>&1 &
client_pid=$!

# The sign-in view asks the server for a security code as soon as it shows
# (after the session key came from the keyring); an open connection from the client's process to the server proves the
# installed tree started, loaded its views and reached the server.
connected=0
deadline=$((SECONDS + 90))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$client_pid" 2>/dev/null || fail "the installed client stopped"
  if ss -Htnp state established "( dport = :$port )" 2>/dev/null | grep -q "pid=$client_pid,"; then
    connected=1
    break
  fi
  sleep 0.1
done
[ "$connected" = 1 ] || fail "the installed client did not reach the development server in 90 s"
if grep -Ei "is not installed|failed to load component|cannot load library|could not find the qt platform plugin" \
  "$work/client.log"; then
  fail "the installed client misses a part"
fi
echo "the installed client started and reached the development server"
