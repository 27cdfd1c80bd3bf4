#!/usr/bin/env python3
"""Figures of one call from the two sides' time-stamped velkari-cli lines.

call_figures.py CASE CALLER_LOG CALLER_TONE ANSWER_LOG ANSWER_TONE
Each log line is "EPOCH JSON" (status lines and one levels line a second).
Prints one "figure:" line per side: set-up time to the first second that
carries the other side's tone (within 5 %), the share of seconds with it
after that, the statuses shown, and whether "Bağlantı kuruldu" stood while
nothing was heard.
"""
import sys

from call_log import read


def side(lines, expected_hz, t0):
    """What one side got: a dict of figures."""
    statuses, heard, played = [], [], None
    ended = False
    for stamp, obj in lines:
        if obj.get("event") == "status":
            if not statuses or statuses[-1] != obj.get("status"):
                statuses.append(obj.get("status"))
            # What follows the end is the meter running down, not the call.
            ended = ended or obj.get("status") == "Arama sonlandı"
        elif obj.get("event") == "levels" and not ended:
            values = list(obj.get("levels", {}).values())
            ok = any(
                abs(v.get("frequencyHz", 0) - expected_hz) <= 0.05 * expected_hz and v.get("receiving")
                for v in values
            )
            # Sound that is not the tone: the peer's audio arrives garbled.
            garbled = not ok and any(v.get("receiving") and v.get("rmsDb", -100) > -40 for v in values)
            heard.append((stamp, ok, garbled))
        elif obj.get("event") == "played" and not ended:
            played = obj
    first = next((s for s, ok, _ in heard if ok), None)
    first_sound = next((s for s, ok, g in heard if ok or g), None)
    after = [(ok, g) for s, ok, g in heard if first_sound is not None and s >= first_sound]
    share = (sum(ok for ok, _ in after) / len(after)) if after else 0.0
    return {
        "setup": (first - t0) if first is not None and t0 is not None else None,
        "share": share,
        "seconds": len(after),
        # Garbled seconds before the tone first arrived clean, and in all.
        "garbled_start": sum(1 for s, ok, g in heard if g and first is not None and s < first),
        "garbled": sum(1 for ok, g in after if g),
        "statuses": statuses,
        "connected_silent": "Bağlantı kuruldu" in statuses and first is None,
        "played": played,
    }


def describe(case, name, f):
    setup = f"{f['setup']:.2f}" if f["setup"] is not None else "none"
    played = ""
    if f["played"]:
        p = f["played"]
        played = f"; played {p['audioPercent']} % of 10-ms slots with audio, longest silence {p['longestSilenceMs']} ms"
    return (
        f"figure: {case} {name}: first audio {setup} s after the offer, tone in {f['share'] * 100:.0f} % of "
        f"{f['seconds']} s after the first sound, {f['garbled']} garbled s ({f['garbled_start']} before the clean tone)"
        f"{played}; statuses {' > '.join(f['statuses'])}"
        + ("; SHOWN CONNECTED WITHOUT AUDIO" if f["connected_silent"] else "")
    )


def figures(caller_log, caller_tone, answer_log, answer_tone):
    """(caller figures, answerer figures); each side hears the other's tone."""
    caller = read(caller_log)
    answerer = read(answer_log)
    offer = next((s for s, o in caller if o.get("status") == "Arama gönderildi"), None)
    return side(caller, answer_tone, offer), side(answerer, caller_tone, offer)


if __name__ == "__main__":
    CASE = sys.argv[1]
    at_caller, at_answerer = figures(sys.argv[2], float(sys.argv[3]), sys.argv[4], float(sys.argv[5]))
    print(describe(CASE, "caller", at_caller))
    print(describe(CASE, "answerer", at_answerer))
