#!/usr/bin/env bash
# tests/netbed/row_path_death.sh: the 3-s outage of scripts/netbed, with the
# call's path killed for good while the link is dark: from the cut on, home 1
# drops every UDP packet of the sockets the call used until then (as when the
# NAT forgets and renumbers its mappings, or the laptop goes from Wi-Fi to
# cable), while the hub's TCP lives on. Only a restart over fresh sockets and
# candidates brings the audio back; row_outage.py checks it and prints the
# figures. Root, like scripts/netbed; BED names the namespaces (your own prefix).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${BED:?set BED to your namespace prefix}"
export BED
build="${VELKARI_BUILD:-$root/build}"
(
  # Once scripts/netbed has cut the link (its outage table exists on router 1).
  for _ in $(seq 1 600); do
    ip netns exec "${BED}r1" nft list table ip outage >/dev/null 2>&1 && break
    sleep 0.05
  done
  ip netns exec "${BED}r1" nft list table ip outage >/dev/null 2>&1 || exit 0
  ports=$(ip netns exec "${BED}h1" ss -Hunap 2>/dev/null | awk '/velkari-cli/ {n = split($4, a, ":"); print a[n]}' |
    sort -u | paste -sd, -)
  [ -n "$ports" ] || exit 0
  ip netns exec "${BED}h1" nft -f - <<NFT
table inet deadpath {
  chain out { type filter hook output priority 0; udp sport { $ports } drop; }
  chain in { type filter hook input priority 0; udp dport { $ports } drop; }
}
NFT
  echo "netbed: path death: home 1's old UDP sockets ($ports) dead from the cut on" >&2
) &
watcher=$!
status=0
"$root/scripts/netbed" outage3 || status=1
wait "$watcher" 2>/dev/null || true
python3 "$root/tests/netbed/row_outage.py" "$build/netbed" outage3 3 || status=1
exit "$status"
