#!/usr/bin/env bash
# in-netns.sh COMMAND [ARGS...]: runs COMMAND in a network namespace of its own
# whose only addresses are loopback and the two ends of a veth pair, so the
# calls' ICE finds usable host addresses and no packet can leave this machine
# (a STUN server named in the settings is simply unreachable).
set -euo pipefail
exec unshare -n -- bash -c '
  set -e
  ip link set lo up
  ip link add velkari0 type veth peer name velkari1
  ip addr add 10.77.0.1/24 dev velkari0
  ip addr add 10.77.0.2/24 dev velkari1
  ip link set velkari0 up
  ip link set velkari1 up
  exec "$@"
' _ "$@"
