#!/usr/bin/env bash
# with_client.sh SERVER CLIENT CLI COMMAND [ARGS...]: starts a development
# server with the demo accounts on a free local port, gives Zeynep a group and
# a few messages with Ayşe, signs Zeynep in on a client profile, and runs
# COMMAND with VELKARI_CLIENT, VELKARI_BASE, VELKARI_PROFILE (signed in) and
# VELKARI_EMPTY_PROFILE (signed out) set. Meant to run inside with-keyring.sh.
set -euo pipefail
server_bin="$1"; client_bin="$2"; cli_bin="$3"; shift 3
work="$(mktemp -d)"
server_pid=""
listen_pid=""
cleanup() {
  [ -n "$listen_pid" ] && kill "$listen_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "demo-Sifre-42" > "$work/pw"
# A port that is taken makes the server stop at once: try another.
for _ in 1 2 3 4 5; do
  port=$(( 20000 + RANDOM % 20000 ))
  : > "$work/server.log"
  "$server_bin" --port "$port" --data "$work/data" --seed-demo --demo-password-file "$work/pw" > "$work/server.log" 2>&1 &
  server_pid=$!
  while kill -0 "$server_pid" 2>/dev/null && ! grep -q "ready in" "$work/server.log"; do sleep 0.05; done
  grep -q "ready in" "$work/server.log" && break
  server_pid=""
done
[ -n "$server_pid" ] || { cat "$work/server.log"; echo "the development server did not start"; exit 1; }

base="http://127.0.0.1:$port/"
cli() { local p="$1"; shift; "$cli_bin" --base-url "$base" --profile "$work/$p" "$@"; }
login() { cli "$1" login "$2" demo-Sifre-42 --code "$(cli "$1" security-code login | jq -r .data.code)" > /dev/null; }
mkdir -p "$work/zeynep" "$work/ayse" "$work/empty"
login zeynep zeynep@velkari.test
login ayse ayse@velkari.test
zcode=$(cli zeynep me | jq -r .data.velkariCode)
acode=$(cli ayse me | jq -r .data.velkariCode)
group=$(cli zeynep group create "Tasarım Ekibi" | jq -r .data.id)
cli zeynep group invite "$group" "$acode" > /dev/null
cli ayse send --to "$zcode" --text "Sunum hazır mı?" > /dev/null
cli zeynep send --to "$acode" --text "Akşama kadar biter." > /dev/null
cli ayse send --to "$zcode" --text "Harika, teşekkürler!" > /dev/null
cli zeynep send --group "$group" --text "Yarın 10:00'da toplanalım." > /dev/null

# Ayşe stays online (a call to her rings), until the command ends.
cli ayse listen > "$work/listen.log" 2>&1 &
listen_pid=$!
while kill -0 "$listen_pid" 2>/dev/null && ! grep -q '"connected":true' "$work/listen.log"; do sleep 0.05; done
grep -q '"connected":true' "$work/listen.log" || { cat "$work/listen.log"; echo "Ayşe's hub connection did not open"; exit 1; }

export VELKARI_CLIENT="$client_bin" VELKARI_BASE="$base" VELKARI_PROFILE="$work/zeynep" VELKARI_EMPTY_PROFILE="$work/empty"
"$@"
