#!/usr/bin/env python3
"""The --times report on generated scripts of 1 MB and 20 MB: the best wall time of a
few runs and the peak memory (flat: the 20 MB script needs no more than the 1 MB one
beyond its scene table). Prints figures; it is not a test.

Usage: times_bench.py FOLIOFRAME
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_timing import run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        for size in (1 << 20, 20 << 20):
            name = "S%d.ASC" % (size >> 20)
            subprocess.run([sys.executable, os.path.join(HERE, "make_script.py"), str(size), name], check=True)
            best, rss = min(run([program, "--times", name]) for _ in range(5))
            print("--times on a %2d MB script: %6.1f ms, peak %6d KB" % (size >> 20, best * 1000, rss))


if __name__ == "__main__":
    main()
