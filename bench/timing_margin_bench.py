#!/usr/bin/env python3
"""What --timing adds to a two-column run of a generated 50 MB script.

Usage: timing_margin_bench.py FOLIOFRAME [PAIRS]   (default 31 pairs)
Runs the plain output and the timed one in turn, pair after pair, and prints
the median of the pairs' wall-time ratios (timed / plain) with the medians of
both, and each one's peak resident memory. The pairs are alternated so that a
machine whose speed drifts during the runs weighs on both alike; quote the
median, not one run. Prints figures; it is not a test.
"""
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_timing import run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) == 3 else 31
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        subprocess.run([sys.executable, os.path.join(HERE, "make_script.py"), "50000000", "SCRIPT.ASC"], check=True)
        plain = [program, "--two-column", "SCRIPT.ASC", "-o", "PLAIN.TWO"]
        timed = [program, "--two-column", "SCRIPT.ASC", "--timing", "-o", "TIMED.TWO"]
        run(plain)
        run(timed)  # both outputs exist from here on: every run replaces a file
        plainTimes, timedTimes, ratios = [], [], []
        plainPeak = timedPeak = 0
        for _ in range(pairs):
            a, rss = run(plain)
            plainPeak = max(plainPeak, rss)
            b, rss = run(timed)
            timedPeak = max(timedPeak, rss)
            plainTimes.append(a)
            timedTimes.append(b)
            ratios.append(b / a)
        print("pairs %d: plain %.1f ms (peak %d KB), --timing %.1f ms (peak %d KB), median ratio %.3f" % (
            pairs, statistics.median(plainTimes) * 1000, plainPeak, statistics.median(timedTimes) * 1000, timedPeak,
            statistics.median(ratios)))


if __name__ == "__main__":
    main()
