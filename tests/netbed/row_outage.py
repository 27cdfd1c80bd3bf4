#!/usr/bin/env python3
"""The outage rows: the link goes dark once both sides hear each other and
comes back after OUTAGE_S; each side shows "Bağlantı zayıf, yeniden
bağlanılıyor…" meanwhile and hears the other's tone again afterwards.

row_outage.py DIR CASE OUTAGE_S   (DIR holds CASE.call.log/.answer.log from scripts/netbed)
Prints a "figure:" line per side: the time from the link's return to the
first second with the other's tone again. The cut starts with the caller's
first second that receives (as scripts/netbed does it).
"""
import os
import sys

from call_log import heard, read, statuses

WEAK = "Bağlantı zayıf, yeniden bağlanılıyor…"
directory, case, outage = sys.argv[1], sys.argv[2], float(sys.argv[3])
caller = read(os.path.join(directory, f"{case}.call.log"))
answerer = read(os.path.join(directory, f"{case}.answer.log"))
cut = next((s for s, o in caller if o.get("event") == "levels"
            and any(v.get("receiving") for v in o.get("levels", {}).values())), None)
failures = []
if cut is None:
    failures.append("the caller never received: no outage was made")
else:
    mend = cut + outage
    for name, lines, hz in (("caller", caller, 660.0), ("answerer", answerer, 440.0)):
        texts = [o.get("status") for _, o in statuses(lines)]
        weak = [s for s, o in statuses(lines) if o.get("status") == WEAK and s >= cut]
        back = next((s for s, ok in heard(lines, hz) if ok and s > mend), None)
        if not weak:
            failures.append(f"{name} never showed \"{WEAK}\": {' > '.join(texts)}")
        if back is None:
            failures.append(f"{name} never heard the tone again after the link came back: {' > '.join(texts)}")
            continue
        after = [ok for s, ok in heard(lines, hz) if s >= back]
        share = sum(after) / len(after) if after else 0.0
        shown = f"{weak[0] - cut:.1f} s after the cut" if weak else "never"
        print(f"figure: {case} {name}: audio back {back - mend:.1f} s after the link, weak shown {shown}, "
              f"tone in {share * 100:.0f} % of {len(after)} s after it; statuses {' > '.join(texts)}")
for failure in failures:
    print(f"FAIL: {case}: " + failure)
sys.exit(1 if failures else 0)
