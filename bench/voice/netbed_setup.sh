#!/usr/bin/env bash
# Set-up time of our calls through the test bed (two homes behind NAT
# routers, scripts/netbed): "nat" and "loss15" (15 % UDP loss at one home),
# each N times (default 3), printed as medians of the first audio after the
# offer at the caller and the answerer. Figures, not pass/fail. Needs root.
#   netbed_setup.sh BUILD [N]
set -euo pipefail
build="$1" runs="${2:-3}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "bench_netbed_setup: needs root (network namespaces), skipped"; exit 0; }
export BED="${BED:-vnb-}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
for _ in $(seq 1 "$runs"); do
  VELKARI_BUILD="$build" bash "$root/scripts/netbed" nat loss15 2>/dev/null | grep -a "first audio" >> "$out" || true
done
python3 - "$out" "$runs" <<'PY'
import re, statistics, sys
times = {}
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.search(r"figure: (\S+) (caller|answerer): first audio (\S+) s", line)
    if m:
        times.setdefault((m.group(1), m.group(2)), []).append(m.group(3))
for (case, side), values in sorted(times.items()):
    ok = [float(v) for v in values if v != "none"]
    median = f"{statistics.median(ok):.2f} s" if ok else "none"
    print(f"figure: netbed {case} {side}: first audio median {median} over {len(ok)} of {len(values)} calls "
          f"({', '.join(values)})")
PY
