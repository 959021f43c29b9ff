"""Timing of one program run for the benchmark scripts beside this file."""
import os
import subprocess
import sys
import time

TIME = "/usr/bin/time"


def run(argv, stdout=subprocess.DEVNULL):
    """Wall time of one run, and its peak resident memory in KB (GNU time reports it
    for the program alone; rusage of a child forked from Python would include Python).
    Without GNU time the memory is 0. A failed run ends the benchmark with its error."""
    measure = os.path.exists(TIME)
    full = [TIME, "-f", "%M", "-o", "rss.txt"] + argv if measure else argv
    start = time.perf_counter()
    proc = subprocess.run(full, stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("failed: " + " ".join(argv) + ": " + proc.stderr.decode())
    rss = int(open("rss.txt").read().split()[-1]) if measure else 0
    return elapsed, rss
