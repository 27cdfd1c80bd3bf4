#!/usr/bin/env bash
# The network test bed of calls: functions sourced by scripts/netbed.
#
#   public segment 203.0.113.0/24 (a bridge in the namespace "${BED}srv"):
#     .10  the development server and the first STUN server (coturn, STUN only)
#     .11  the second STUN server
#     .21  the WAN side of home 1's router, .22 home 2's
#   home N: "${BED}hN" at 10.20N.0.2 behind "${BED}rN" (10.20N.0.1), which
#     masquerades onto the public segment (nftables), optionally "fully-random"
#     (a mapping per destination, as a symmetric NAT does).
#
# Every address lives in namespaces this script makes; nothing is routed to
# the machine's own network, so no packet can leave it.
set -euo pipefail

BED="${BED:-vkb-}"
PUB_NET=203.0.113
SERVER_IP=$PUB_NET.10
STUN1_IP=$PUB_NET.10
STUN2_IP=$PUB_NET.11
STUN_PORT=3478

bed_log() { echo "netbed: $*" >&2; }

bed_down() {
  local ns
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep "^${BED}" || true); do
    # Whatever still runs inside goes with its namespace.
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
    ip netns del "$ns" 2>/dev/null || true
  done
}

# bed_router N NAT_KIND: home N behind its router; NAT_KIND is "cone" or "symmetric".
bed_home() {
  local n="$1" kind="$2"
  local r="${BED}r$n" h="${BED}h$n" lan="10.20$n.0"
  ip netns add "$r"
  ip netns add "$h"
  ip -n "$r" link set lo up
  ip -n "$h" link set lo up
  # WAN: a veth into the public bridge.
  ip link add "${BED}w$n" netns "$r" type veth peer name "wan$n" netns "${BED}srv"
  ip -n "${BED}srv" link set "wan$n" master br0 up
  ip -n "$r" link set "${BED}w$n" name wan up
  ip -n "$r" addr add "$PUB_NET.2$n/24" dev wan
  # LAN: a veth to the home.
  ip link add "${BED}l$n" netns "$r" type veth peer name "${BED}e$n" netns "$h"
  ip -n "$r" link set "${BED}l$n" name lan up
  ip -n "$r" addr add "$lan.1/24" dev lan
  ip -n "$h" link set "${BED}e$n" name eth0 up
  ip -n "$h" addr add "$lan.2/24" dev eth0
  ip -n "$h" route add default via "$lan.1"
  ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1
  local random=""
  [ "$kind" = symmetric ] && random="fully-random"
  ip netns exec "$r" nft -f - <<EOF
table ip nat {
  chain postrouting { type nat hook postrouting priority srcnat; oifname "wan" masquerade $random; }
}
table ip filter {
  # Nothing from outside starts a connection into the home or to the router.
  # Dropped before conntrack confirms it, so an early check from the other
  # home leaves no entry behind that would make the NAT pick another port
  # for the home's own packets to that peer (a home router keeps one mapping).
  chain input { type filter hook input priority filter; policy accept; iifname "wan" ct state new drop; }
  chain forward { type filter hook forward priority filter; policy accept; iifname "wan" ct state new drop; }
}
EOF
}

# bed_up KIND1 KIND2: the public segment, its servers' addresses and two homes.
bed_up() {
  bed_down
  ip netns add "${BED}srv"
  ip -n "${BED}srv" link set lo up
  ip -n "${BED}srv" link add br0 type bridge
  ip -n "${BED}srv" link set br0 up
  ip -n "${BED}srv" addr add "$SERVER_IP/24" dev br0
  ip -n "${BED}srv" addr add "$STUN2_IP/24" dev br0
  bed_home 1 "$1"
  bed_home 2 "$2"
}

# bed_stun IP LOG: a STUN-only coturn on IP:3478 in the public namespace.
bed_stun() {
  ip netns exec "${BED}srv" turnserver -n --stun-only --no-cli --no-tls --no-dtls \
    -L "$1" -p "$STUN_PORT" --simple-log --log-file "$2" --pidfile "$2.pid" </dev/null >/dev/null 2>&1 &
}

# bed_loss N PERCENT: drops PERCENT % of the UDP (media, ICE, DTLS, STUN) that
# home N's router forwards, both ways; the hub's TCP is left whole.
bed_loss() {
  ip netns exec "${BED}r$1" nft add table ip loss
  ip netns exec "${BED}r$1" nft "add chain ip loss forward { type filter hook forward priority -10; }"
  ip netns exec "${BED}r$1" nft add rule ip loss forward meta l4proto udp numgen random mod 100 "<" "$2" drop
}

# bed_delay N MS JITTER DIR: home N's WAN link through a vde hub and wirefilter
# (the kernel here has no netem), which delays both directions by MS ± JITTER.
bed_delay() {
  local n="$1" ms="$2" jitter="$3" dir="$4" ns="${BED}srv"
  mkdir -p "$dir"
  ip -n "$ns" tuntap add dev "ta$n" mode tap
  ip -n "$ns" tuntap add dev "tb$n" mode tap
  ip -n "$ns" link add "brd$n" type bridge
  ip -n "$ns" link set "wan$n" nomaster
  ip -n "$ns" link set "wan$n" master "brd$n"
  ip -n "$ns" link set "ta$n" master "brd$n"
  ip -n "$ns" link set "tb$n" master br0
  ip -n "$ns" link set "brd$n" up
  ip -n "$ns" link set "ta$n" up
  ip -n "$ns" link set "tb$n" up
  ip netns exec "$ns" vde_switch --daemon --hub --tap "ta$n" --sock "$dir/sw$n" </dev/null >"$dir/switch$n.log" 2>&1
  ip netns exec "$ns" setsid -f sh -c "sleep infinity | wirefilter -v $dir/sw$n:tap://tb$n -d $ms+$jitter" \
    </dev/null >"$dir/wirefilter$n.log" 2>&1
}

# bed_cut N / bed_mend N: home N's link goes dark / comes back.
bed_cut() {
  ip netns exec "${BED}r$1" nft add table ip outage
  ip netns exec "${BED}r$1" nft "add chain ip outage forward { type filter hook forward priority -20; }"
  ip netns exec "${BED}r$1" nft add rule ip outage forward drop
}
bed_mend() { ip netns exec "${BED}r$1" nft delete table ip outage; }

# bed_block_stun1: the first STUN server answers nothing.
bed_block_stun1() {
  ip netns exec "${BED}srv" nft add table ip stun1
  ip netns exec "${BED}srv" nft "add chain ip stun1 input { type filter hook input priority 0; }"
  ip netns exec "${BED}srv" nft add rule ip stun1 input ip daddr "$STUN1_IP" udp dport "$STUN_PORT" drop
}
