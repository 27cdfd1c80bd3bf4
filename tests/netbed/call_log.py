"""Reading one side's time-stamped velkari-cli lines ("EPOCH JSON") for the row checks."""
import json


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


def statuses(lines):
    return [(s, o) for s, o in lines if o.get("event") == "status"]


def heard(lines, hz):
    """(stamp, the other side's tone heard in that second) per levels line."""
    out = []
    for stamp, obj in lines:
        if obj.get("event") != "levels":
            continue
        ok = any(
            abs(v.get("frequencyHz", 0) - hz) <= 0.05 * hz and v.get("receiving")
            for v in obj.get("levels", {}).values()
        )
        out.append((stamp, ok))
    return out


def offer_time(caller_lines):
    return next((s for s, o in caller_lines if o.get("status") == "Arama gönderildi"), None)
