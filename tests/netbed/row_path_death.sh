#!/usr/bin/env bash
# tests/netbed/row_path_death.sh: the 30-s outage of scripts/netbed, with the
# old path killed for good while the link is dark: home 1's router forgets its
# UDP mappings (conntrack timeouts of 1 s) and maps UDP onto other ports from
# then on, as a NAT that rebinds does. Only a restart with fresh candidates can
# bring the audio back; row_outage.py then checks it and prints the figures.
# Root, like scripts/netbed; BED names the namespaces (set your own prefix).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
: "${BED:?set BED to your namespace prefix}"
export BED
build="${VELKARI_BUILD:-$root/build}"
router="${BED}r1"
(
  # Once scripts/netbed has cut the link (its outage table exists on router 1).
  for _ in $(seq 1 600); do
    ip netns exec "$router" nft list table ip outage >/dev/null 2>&1 && break
    sleep 0.1
  done
  ip netns exec "$router" nft list table ip outage >/dev/null 2>&1 || exit 0
  ip netns exec "$router" sysctl -qw net.netfilter.nf_conntrack_udp_timeout=1 \
    net.netfilter.nf_conntrack_udp_timeout_stream=1
  ip netns exec "$router" nft flush chain ip nat postrouting
  ip netns exec "$router" nft add rule ip nat postrouting oifname wan meta l4proto udp masquerade to :40000-40999
  ip netns exec "$router" nft add rule ip nat postrouting oifname wan masquerade
  sleep 10
  ip netns exec "$router" sysctl -qw net.netfilter.nf_conntrack_udp_timeout=30 \
    net.netfilter.nf_conntrack_udp_timeout_stream=120 2>/dev/null || true
  echo "netbed: path death: home 1's UDP mappings forgotten and renumbered during the cut" >&2
) &
watcher=$!
status=0
"$root/scripts/netbed" outage30 || status=1
wait "$watcher" 2>/dev/null || true
python3 "$root/tests/netbed/row_outage.py" "$build/netbed" outage30 30 || status=1
exit "$status"
