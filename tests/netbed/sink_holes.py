#!/usr/bin/env python3
"""Holes in what a real sound device played: sink_holes.py CASE RAW SECONDS

RAW is signed 16-bit mono 48 kHz, recorded from the sink's monitor. The
SECONDS that follow the first second after the first sound (the call is up
all that time) are cut into 20-ms frames; one below -50 dBFS is silent.
Prints the share of silent frames, the number of holes and the longest hole.
"""
import array
import math
import sys

RATE, FRAME = 48000, 960
name, path = sys.argv[1], sys.argv[2]
window = float(sys.argv[3])
skip = 1.0
samples = array.array("h")
with open(path, "rb") as f:
    samples.frombytes(f.read())
if sys.byteorder != "little":
    samples.byteswap()


def level(i):
    chunk = samples[i * FRAME:(i + 1) * FRAME]
    rms = math.sqrt(sum(s * s for s in chunk) / len(chunk)) if chunk else 0
    return 20 * math.log10(rms / 32768) if rms > 0 else -120.0


frames = len(samples) // FRAME
loud = [level(i) > -50 for i in range(frames)]
first = next((i for i, on in enumerate(loud) if on), None)
if first is None:
    print(f"figure: {name} played: no sound at all in {frames * 0.02:.1f} s")
    sys.exit(0)
start = first + int(skip / 0.02)
span = loud[start:start + int(window / 0.02)]
holes, run, longest = 0, 0, 0
for on in span + [True]:
    if on:
        if run:
            holes += 1
            longest = max(longest, run)
        run = 0
    else:
        run += 1
silent = span.count(False)
print(f"figure: {name} played: {silent} of {len(span)} 20-ms frames silent "
      f"({100.0 * silent / max(1, len(span)):.1f} %), {holes} holes, longest {longest * 20} ms")
