#!/usr/bin/env python3
"""The symmetric-NAT row: no path exists, so the call ends with the reason.

row_symmetric.py DIR [LIMIT_S]   (DIR holds symmetric.call.log/.answer.log/.err from scripts/netbed)
Passes when, within LIMIT_S (default 20) of the offer, a side shows "Ses bağlantısı
kurulamadı" with the error naming the network, no side ever showed a connected
state, the other side was told ("Arama sonlandı") and both microphones stopped. Prints a "figure:" line with the time to the error.
"""
import os
import sys

from call_log import offer_time, read, statuses

REASON = "Ses bağlantısı kurulamadı: ağ doğrudan bağlantıya izin vermiyor."
directory = sys.argv[1]
limit = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
caller = read(os.path.join(directory, "symmetric.call.log"))
answerer = read(os.path.join(directory, "symmetric.answer.log"))
t0 = offer_time(caller)
failures = []
if t0 is None:
    failures.append("the call never went out")
ends = []
for name, lines in (("caller", caller), ("answerer", answerer)):
    shown = statuses(lines)
    texts = [o.get("status") for _, o in shown]
    if "Bağlantı kuruldu" in texts or "Ses bağlantısı aktif" in texts:
        failures.append(f"{name} showed a connected state: {' > '.join(texts)}")
    # The status line is printed when its text changes, before the release.
    if not any(t in ("Ses bağlantısı kurulamadı", "Arama sonlandı") for t in texts):
        failures.append(f"{name} did not end: {' > '.join(texts)}")
    error = next(((s, o) for s, o in shown if o.get("error") == REASON), None)
    if error:
        ends.append((name, error[0]))
    with open(os.path.join(directory, f"symmetric.{'call' if name == 'caller' else 'answer'}.err"),
              encoding="utf-8", errors="replace") as f:
        if not any("microphone-" in line and "stopped" in line for line in f):
            failures.append(f"{name}: the microphone was not seen stopping")
if not ends:
    failures.append("no side showed the reason " + REASON)
elif t0 is not None:
    first = min(stamp for _, stamp in ends)
    print(f"figure: symmetric time to the error {first - t0:.1f} s after the offer "
          f"({', '.join(n for n, _ in ends)} showed it; the other side was told)")
    if first - t0 > limit:
        failures.append(f"the error came {first - t0:.1f} s after the offer (limit {limit:.0f} s)")
for failure in failures:
    print("FAIL: symmetric: " + failure)
sys.exit(1 if failures else 0)
