#!/usr/bin/env python3
"""Times UTF-8 scripts and lines of any length against `fold -s`, with peak memory.

Usage: text_kinds_bench.py [FOLIOFRAME]   (default: the folioframe beside this build)
Prints, for 50 MB inputs, the best of five wall times of folioframe and of fold
writing the same file, their ratio and folioframe's peak resident memory:
  - a single-byte script, two-column (fold -s -w 30) and prompter (fold -s -w 24);
  - the same script in UTF-8 (accents, curly quotes, dashes, CJK), two-column;
  - a script that is one single line of 50 MB, two-column and prompter.
"""
import os
import random
import subprocess
import sys
import tempfile

from bench_timing import run

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 50_000_000


def utf8_script(path, size):
    rng = random.Random(12)
    words = ("café naïve crème brûlée “quoted” – dash — Zoë Ångström señor "
             "東京 夜景 ネオン 街並み the river light water morning city").split()
    with open(path, "wb") as out:
        written = 0
        while written < size:
            line = (".V# " + " ".join(rng.choice(words) for _ in range(10)) + "\r\n.A " +
                    " ".join(rng.choice(words) for _ in range(30)) + "\r\n\r\n").encode("utf-8")
            out.write(line)
            written += len(line)


def one_line_script(path, size):
    with open(path, "wb") as out:
        out.write(b".V# One long paragraph\r\n.A ")
        written, i = 0, 0
        while written < size:
            chunk = " ".join("word%d" % n for n in range(i, i + 1000)).encode() + b" "
            out.write(chunk)
            written += len(chunk)
            i += 1000
        out.write(b"\r\n")


def compare(label, folioframe, mode, source, width):
    ours, theirs, peak = [], [], 0
    for _ in range(5):
        for old in ("OUT.TXT", "FOLD.OUT"):
            if os.path.exists(old):
                os.remove(old)
        t, rss = run([folioframe, mode, source, "-o", "OUT.TXT"], subprocess.DEVNULL)
        ours.append(t)
        peak = max(peak, rss)
        with open("FOLD.OUT", "wb") as out:
            t, _ = run(["fold", "-s", "-w", str(width), source], out)
        theirs.append(t)
    a, b = min(ours), min(theirs)
    print(f"{label:<34} {a * 1000:9.1f} ms   {b * 1000:9.1f} ms   {a / b:5.2f}   {peak / 1024:6.1f} MB")


def main():
    folioframe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.getcwd(), "folioframe")
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        print("input (50 MB)                      folioframe     fold -s          ratio   peak RSS")
        subprocess.run([sys.executable, os.path.join(HERE, "make_script.py"), str(SIZE), "BYTES.ASC"], check=True)
        compare("single-byte, two-column (-w 30)", folioframe, "--two-column", "BYTES.ASC", 30)
        compare("single-byte, prompter (-w 24)", folioframe, "--prompter", "BYTES.ASC", 24)
        utf8_script("UTF8.ASC", SIZE)
        compare("UTF-8, two-column (-w 30)", folioframe, "--two-column", "UTF8.ASC", 30)
        one_line_script("LINE.ASC", SIZE)
        compare("one line, two-column (-w 30)", folioframe, "--two-column", "LINE.ASC", 30)
        compare("one line, prompter (-w 24)", folioframe, "--prompter", "LINE.ASC", 24)


if __name__ == "__main__":
    main()
