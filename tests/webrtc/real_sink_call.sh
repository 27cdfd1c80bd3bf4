#!/usr/bin/env bash
# A call whose answer plays into a real sound server (a private PulseAudio
# with a null sink), recorded from the sink's monitor: what a speaker gets,
# not what a meter before the mixer sees. Fails when more than 5 % of the
# 20-ms frames after the first second are silent (the tone is continuous).
set -euo pipefail
cli_bin="$1"; server_bin="$2"; holes="$3"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in server answer call pulse; do [ -s "$work/$f.log" ] && { echo "-- $f.log"; tail -n 20 "$work/$f.log"; }; done; exit 1; }

mkdir -m 700 "$work/pulse"
printf '%s\n' "load-module module-null-sink sink_name=velkari_null rate=48000" \
  "load-module module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  "set-default-sink velkari_null" > "$work/pulse/default.pa"
HOME="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --use-pid-file=false \
  -F "$work/pulse/default.pa" > "$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$work/pulse/native"
for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "PulseAudio did not start"

port=$(( 20000 + RANDOM % 20000 ))
echo "demo-Sifre-42" > "$work/pw"
"$server_bin" --port "$port" --data "$work/data" --seed-demo --demo-password-file "$work/pw" > "$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do grep -q "ready in" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q "ready in" "$work/server.log" || fail "the development server did not start"
base="http://127.0.0.1:$port/"
cli() { local p="$1"; shift; "$cli_bin" --base-url "$base" --profile "$work/$p" "$@"; }
for who in ayse mehmet; do
  code="$(cli "$who" security-code login | jq -r .data.code)"
  cli "$who" login "$who@velkari.test" demo-Sifre-42 --code "$code" > /dev/null
done
callee="$(cli mehmet me | jq -r .data.velkariCode)"

parec -d velkari_null.monitor --format=s16le --rate=48000 --channels=1 --raw > "$work/played.raw" 2>/dev/null &
pids+=($!)
cli mehmet answer --tone 660 --seconds 14 > "$work/answer.log" 2>&1 &
answer=$!
for _ in $(seq 1 100); do grep -q '"status"' "$work/answer.log" 2>/dev/null && break; sleep 0.1; done
cli ayse call "$callee" --tone 440 --sink measure --seconds 14 > "$work/call.log" 2>&1 || true
wait "$answer" || true
grep -q "Ses bağlantısı aktif" "$work/answer.log" || fail "the call never carried audio"
# What the speaker got over 8 s that the call surely lasted.
result="$(python3 "$holes" real-sink "$work/played.raw" 8)"
echo "$result"
silent="$(echo "$result" | sed -n 's/.*(\([0-9.]*\) %).*/\1/p')"
[ -n "$silent" ] || fail "nothing was played: $result"
python3 -c "import sys; sys.exit(0 if float('$silent') <= 5.0 else 1)" || fail "the speaker got silence: $result"
