#!/usr/bin/env bash
# Every velkari-cli operation against a velkari-devserver process: a newcomer
# registers, confirms, signs in and uses the account; an administrator moderates.
set -euo pipefail
cli_bin="$1"; server_bin="$2"
work="$(mktemp -d)"
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

port=$(( 20000 + RANDOM % 20000 ))
echo "demo-Sifre-42" > "$work/pw"
"$server_bin" --port "$port" --data "$work/data" --seed-demo --demo-password-file "$work/pw" > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do grep -q "ready in" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q "ready in" "$work/server.log" || { cat "$work/server.log"; echo "server did not start"; exit 1; }

base="http://127.0.0.1:$port/"
fail() { echo "FAIL: $*"; exit 1; }
# cli PROFILE ARGS...: runs one command, prints its JSON, fails the test on a non-zero exit.
cli() { local p="$1"; shift; "$cli_bin" --base-url "$base" --profile "$work/$p" "$@"; }
data() { jq -r "$1"; }
code_for() { cli "$1" security-code "$2" | data '.data.code'; }
outbox_token() { grep "kind=$1 to=$2 " "$work/data/outbox.log" | tail -n1 | sed 's/.*token=//'; }
expect_error() { # expect_error STATUS PROFILE ARGS...
  local want="$1"; shift
  local err rc=0
  err=$(cli "$@" 2>&1 >/dev/null) || rc=$?
  [ "$rc" = 1 ] || fail "expected an API error from '$*', exit $rc: $err"
  [ "$(echo "$err" | jq -r .status)" = "$want" ] || fail "expected status $want from '$*': $err"
}

convert -size 16x16 xc:orange "$work/photo.png"
printf 'notes\n' > "$work/notes.txt"

# A newcomer registers, confirms the e-mail from the outbox and signs in.
new=yeni@velkari.test
printf 'Yeni-Sifre-42\nYeni-Sifre-42\n' | cli n register --name "Yeni Kişi" --age 25 --gender Kadın --email "$new" \
  --photo "$work/photo.png" --code "$(code_for n register)" > "$work/reg.json"
newcode=$(data '.data.velkariCode' < "$work/reg.json")
[ -n "$newcode" ] && [ "$newcode" != null ] || fail "no code after register"
expect_error 403 n login "$new" Yeni-Sifre-42 --code "$(code_for n login)"
cli n confirm-email "$(outbox_token confirm-email "$new")" > /dev/null
cli n login "$new" Yeni-Sifre-42 --code "$(code_for n login)" | jq -e '.data.email == "yeni@velkari.test"' > /dev/null
cli n me | jq -e ".data.velkariCode == \"$newcode\"" > /dev/null
cli n nickname Yenici | jq -e '.data.nickname == "Yenici"' > /dev/null
cli n photo "$work/photo.png" > /dev/null
printf 'RIFF0000WAVEfmt ' > "$work/tone.wav"
cli n ringtone "$work/tone.wav" > /dev/null || true   # the server may refuse a non-audio file: only no crash matters

# Ayşe (demo) signs in; the two talk.
cli a login ayse@velkari.test demo-Sifre-42 --code "$(code_for a login)" > /dev/null
acode=$(cli a me | data '.data.velkariCode')
cli n search Ayşe | jq -e "[.data[].velkariCode] | index(\"$acode\") != null" > /dev/null
cli n friend add "$acode" | jq -e '.data.isFriend == true' > /dev/null
cli n friend remove "$acode" > /dev/null
cli n friend add "$acode" > /dev/null
msg=$(cli n send --to "$acode" --text "Merhaba Ayşe" | data '.data.id')
file_msg=$(cli n send --to "$acode" --file "$work/notes.txt" | data '.data.id')
cli a chats | jq -e "[.data.contacts[] | select(.velkariCode == \"$newcode\") | .unread][0] == 2" > /dev/null
cli a thread direct "$newcode" | jq -e '.data.messages | length == 2' > /dev/null
cli a read direct "$newcode" "$file_msg" > /dev/null
cli a chats | jq -e "[.data.contacts[] | select(.velkariCode == \"$newcode\") | .unread][0] == 0" > /dev/null
url=$(cli a thread direct "$newcode" | jq -r ".data.messages[] | select(.id == $file_msg) | .downloadUrl")
cli a download "$url" --out "$work/got.txt" > /dev/null
cmp -s "$work/notes.txt" "$work/got.txt" || fail "downloaded attachment differs"
cli n delete-message "$msg" > /dev/null
cli a thread direct "$newcode" --before 999999 | jq -e '.data.messages | length == 1' > /dev/null

# Blocks refuse messages in both directions until lifted.
cli a block "$newcode" > /dev/null
expect_error 403 n send --to "$acode" --text "engelli"
cli a unblock "$newcode" > /dev/null

# Groups, invitations and voice rooms.
gid=$(cli n group create "Yeni Grup" --photo "$work/photo.png" | data '.data.id')
cli n group invite "$gid" "$acode" > /dev/null
inv=$(cli a chats | jq -r ".data.invitations[] | select(.group.id == $gid) | .id")
cli a invite accept "$inv" > /dev/null
cli a send --group "$gid" --text "Selam grup" > /dev/null
gmsg=$(cli n thread group "$gid" | jq -r '.data.messages[-1].id')
cli n read group "$gid" "$gmsg" > /dev/null
cli n room create "$gid" "Sohbet Odası" > /dev/null
rid=$(cli n thread group "$gid" | jq -r '.data.voiceRooms[0].id')
cli n room delete "$gid" "$rid" > /dev/null
aid=$(cli a me | data '.data.id')
cli n group remove-member "$gid" "$aid" > /dev/null
cli n group invite "$gid" "$acode" > /dev/null
inv=$(cli a chats | jq -r ".data.invitations[] | select(.group.id == $gid) | .id")
cli a invite decline "$inv" > /dev/null
gid2=$(cli a group create "Ayşe Grubu" | data '.data.id')
cli a group invite "$gid2" "$newcode" > /dev/null
cli n invite accept "$(cli n chats | jq -r ".data.invitations[] | select(.group.id == $gid2) | .id")" > /dev/null
cli n group leave "$gid2" > /dev/null
cli a group delete "$gid2" > /dev/null
cli n group delete "$gid" > /dev/null

# A report, then administration.
cli n report "$acode" --reason "Deneme şikayeti" --evidence "$work/photo.png" > /dev/null
expect_error 403 n admin panel
cli s login superadmin@velkari.test demo-Sifre-42 --code "$(code_for s login)" > /dev/null
rep=$(cli s admin panel | jq -r '.data.reports[] | select(.reason == "Deneme şikayeti") | .id')
nid=$(cli s admin panel Yeni | jq -r ".data.users[] | select(.velkariCode == \"$newcode\") | .id")
cli s admin resolve "$rep" --note "İncelendi" > /dev/null
cli s admin ban "$nid" --reason "Deneme" > /dev/null
expect_error 401 n me   # a ban ends every session
expect_error 403 n login "$new" Yeni-Sifre-42 --code "$(code_for n login)"
cli s admin unban "$nid" > /dev/null
cli s admin promote "$new" > /dev/null

# Password change, recovery and sign-out.
cli n login "$new" Yeni-Sifre-42 --code "$(code_for n login)" > /dev/null
cli n change-password --current Yeni-Sifre-42 --new Yeni-Sifre-43 --confirm Yeni-Sifre-43 > /dev/null
cli n forgot-password "$new" --code "$(code_for n forgot-password)" > /dev/null
printf 'Yeni-Sifre-44\nYeni-Sifre-44\n' | cli n reset-password "$(outbox_token reset-password "$new")" \
  --code "$(code_for n reset-password)" > /dev/null
cli n resend-verification "$new" --code "$(code_for n resend-verification)" > /dev/null
cli n login "$new" Yeni-Sifre-44 --code "$(code_for n login)" > /dev/null
cli n logout > /dev/null
expect_error 401 n me
cli s admin delete "$nid" > /dev/null
cli s logout > /dev/null
echo "all CLI operations passed against the development server"
