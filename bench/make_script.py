#!/usr/bin/env python3
"""Writes a generated script of about SIZE bytes: scenes of VIDEO and AUDIO paragraphs.

Usage: make_script.py SIZE OUTPUT [SCENES]
With SCENES, the script holds exactly that many numbered scenes and SIZE is ignored.
"""
import random
import sys

WORDS = ("the river light water valley morning city narrator music farmer field stone mist pool fern "
         "drop spring wide shot close aerial gate lower third dusk reflection embankment orchard timber "
         "mill grandson grandfather hundred kilometres travelled _bright_ self-made and/or").split()


def sentence(rng, n):
    return " ".join(rng.choice(WORDS) for _ in range(n)).capitalize() + "."


def scene(rng):
    lines = [".V# " + sentence(rng, 4) + " " + sentence(rng, 12),
             ".A " + sentence(rng, 20) + " " + sentence(rng, 15),
             "",
             ".V " + sentence(rng, 10),
             ".A " + sentence(rng, 25),
             ""]
    if rng.random() < 0.1:
        lines += [".W " + sentence(rng, 18), ""]
    return "\r\n".join(lines) + "\r\n"


def main():
    size = int(sys.argv[1])
    out = sys.argv[2]
    scenes = int(sys.argv[3]) if len(sys.argv) > 3 else None
    rng = random.Random(1)
    parts = [".HE Benchmark script\r\n.TL1 BENCHMARK\r\n.PN 1\r\n\r\n"]
    total = len(parts[0])
    count = 0
    while (scenes is None and total < size) or (scenes is not None and count < scenes):
        text = scene(rng)
        parts.append(text)
        total += len(text)
        count += 1
    with open(out, "w", newline="") as f:
        f.write("".join(parts))


if __name__ == "__main__":
    main()
