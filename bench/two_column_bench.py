#!/usr/bin/env python3
"""Times the two-column formatter against `fold -s -w 30` on the same generated script.

Usage: two_column_bench.py [FOLIOFRAME]   (default: the folioframe beside this build)
Prints, for inputs of 1 MB and 50 MB: the best of five wall times of each
program, their ratio, and folioframe's peak resident memory.
"""
import os
import subprocess
import sys
import tempfile

from bench_timing import run

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    folioframe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.getcwd(), "folioframe")
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        print("input      folioframe     fold -s -w 30   ratio   folioframe peak RSS")
        for label, size in (("1 MB", 1_000_000), ("50 MB", 50_000_000)):
            subprocess.run([sys.executable, os.path.join(HERE, "make_script.py"), str(size), "SCRIPT.ASC"],
                           check=True)
            ours, theirs, peak = [], [], 0
            for _ in range(5):
                # Each program writes a new file: removing an old one is not timed.
                for old in ("SCRIPT.TWO", "FOLD.OUT"):
                    if os.path.exists(old):
                        os.remove(old)
                t, rss = run([folioframe, "--two-column", "SCRIPT.ASC", "-o", "SCRIPT.TWO"], subprocess.DEVNULL)
                ours.append(t)
                peak = max(peak, rss)
                with open("FOLD.OUT", "wb") as out:
                    t, _ = run(["fold", "-s", "-w", "30", "SCRIPT.ASC"], out)
                theirs.append(t)
            a, b = min(ours), min(theirs)
            print(f"{label:<10} {a * 1000:9.1f} ms   {b * 1000:9.1f} ms   {a / b:5.2f}   {peak / 1024:6.1f} MB")


if __name__ == "__main__":
    main()
