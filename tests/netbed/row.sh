#!/usr/bin/env bash
# tests/netbed/row.sh BUILD CASE: one test-bed case as a pass/fail row (CTest,
# label "netbed"). Needs root for the namespaces; without it the row is
# skipped (exit 77). Other helpers' rows call their own scripts here.
set -euo pipefail
build="$1" case="$2"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "row: $case skipped: needs root (network namespaces)"; exit 77; }
export BED="${BED:-vnr-}"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
VELKARI_BUILD="$build" bash "$root/scripts/netbed" "$case" 2>&1 | tee "$out" | grep -a "figure:" || true
python3 "$root/tests/netbed/row_check.py" "$case" "$build/netbed" "$out" || status=1
exit "$status"
