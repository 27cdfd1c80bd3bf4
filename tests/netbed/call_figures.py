#!/usr/bin/env python3
"""Figures of one call from the two sides' time-stamped velkari-cli lines.

call_figures.py CASE CALLER_LOG CALLER_TONE ANSWER_LOG ANSWER_TONE
Each log line is "EPOCH JSON" (status lines and one levels line a second).
Prints one "figure:" line per side: set-up time to the first second that
carries the other side's tone (within 5 %), the share of seconds with it
after that, the statuses shown, and whether "Bağlantı kuruldu" stood while
nothing was heard.
"""
import json
import sys


def read(path):
    lines = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            stamp, _, text = raw.partition(" ")
            text = text.strip()
            if not text.startswith("{"):
                continue
            try:
                lines.append((float(stamp), json.loads(text)))
            except ValueError:
                continue
    return lines


def side(name, lines, expected_hz, t0):
    statuses, heard = [], []
    for stamp, obj in lines:
        if obj.get("event") == "status":
            if not statuses or statuses[-1] != obj.get("status"):
                statuses.append(obj.get("status"))
        elif obj.get("event") == "levels":
            ok = any(
                abs(v.get("frequencyHz", 0) - expected_hz) <= 0.05 * expected_hz and v.get("receiving")
                for v in obj.get("levels", {}).values()
            )
            heard.append((stamp, ok))
    first = next((s for s, ok in heard if ok), None)
    after = [ok for s, ok in heard if first is not None and s >= first]
    share = (sum(after) / len(after)) if after else 0.0
    setup = f"{first - t0:.2f}" if first is not None and t0 is not None else "none"
    connected_silent = "Bağlantı kuruldu" in statuses and first is None
    print(
        f"figure: {CASE} {name}: first audio {setup} s after the offer, tone in {share * 100:.0f} % of "
        f"{len(after)} s after it; statuses {' > '.join(statuses)}"
        + ("; SHOWN CONNECTED WITHOUT AUDIO" if connected_silent else "")
    )


CASE = sys.argv[1]
caller = read(sys.argv[2])
answerer = read(sys.argv[4])
offer = next((s for s, o in caller if o.get("status") == "Arama gönderildi"), None)
side("caller", caller, float(sys.argv[5]), offer)
side("answerer", answerer, float(sys.argv[3]), offer)
