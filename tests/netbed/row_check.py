#!/usr/bin/env python3
"""Pass or fail of one test-bed case: row_check.py CASE LOGDIR NETBED_OUTPUT

LOGDIR holds the case's time-stamped velkari-cli lines (CASE.call.log,
CASE.answer.log, as scripts/netbed leaves them); NETBED_OUTPUT is what
scripts/netbed printed. Prints the figures and one "row: CASE ok" line, or
"row: CASE FAILED: why" lines and exits 1. The limits are generous (a loaded
machine must pass them) but each still catches the fault it is there for.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from call_figures import describe, figures  # noqa: E402

case, logdir, output = sys.argv[1], sys.argv[2], sys.argv[3]
printed = open(output, encoding="utf-8", errors="replace").read()
at_caller, at_answerer = figures(
    os.path.join(logdir, f"{case}.call.log"), 440, os.path.join(logdir, f"{case}.answer.log"), 660
)
sides = {"caller": at_caller, "answerer": at_answerer}
for name, f in sides.items():
    print(describe(case, name, f))
failures = []


def need(ok, why):
    if not ok:
        failures.append(why)


def both_hear(min_share):
    for name, f in sides.items():
        need(f["setup"] is not None, f"the {name} never heard the other side")
        need(f["setup"] is None or f["setup"] < 15, f"the {name} waited {f['setup']} s for audio")
        need(f["share"] >= min_share, f"the {name} heard the tone in {f['share'] * 100:.0f} % of seconds")


def played_at_least(share):
    for name, f in sides.items():
        p = f["played"]
        need(p is not None, f"no played figures from the {name} (--stats)")
        if p:
            need(p["audioPercent"] >= share * 100, f"the {name} played audio in {p['audioPercent']} % of slots")


if case in ("nat", "stun1-down"):
    both_hear(0.9)
    if case == "stun1-down":
        m = re.search(r"STUN requests: (\d+) to the first server, (\d+) to the second", printed)
        need(m is not None and int(m.group(2)) > 0, "no STUN request reached the second server")
elif case in ("loss5", "loss15"):
    both_hear(0.75 if case == "loss15" else 0.9)
    # Concealment fills the lost frames: what is played keeps its sound.
    played_at_least(0.95)
elif case == "delay100":
    both_hear(0.9)
    for name, f in sides.items():
        need(f["garbled_start"] == 0, f"the {name}'s first {f['garbled_start']} s were garbled")
        need(f["garbled"] <= 1, f"the {name} heard {f['garbled']} garbled seconds")
elif case == "real-sink":
    # The answerer plays into the sink with voice processing on, whose noise
    # suppression takes a steady tone for noise: only that both hear counts.
    both_hear(0.0)
    m = re.search(r"played: (\d+) of (\d+) 20-ms frames silent .*?(\d+) holes, longest (\d+) ms", printed)
    need(m is not None, "no recording of the sink")
    if m:
        need(int(m.group(3)) == 0, f"{m.group(3)} holes in what the sink played (longest {m.group(4)} ms)")
else:
    # A case another script judges: only the call's figures are printed.
    pass

for why in failures:
    print(f"row: {case} FAILED: {why}")
if not failures:
    print(f"row: {case} ok")
sys.exit(1 if failures else 0)
