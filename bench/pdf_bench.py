#!/usr/bin/env python3
"""Times the PDF output of a two-column script against a PostScript peer.

Usage: pdf_bench.py [FOLIOFRAME]   (default: the folioframe in the current directory)
For a generated script of about 2 MB (some 800 pages) and one of 20 MB (some
8,000): the best of three wall times of `folioframe --two-column SCRIPT --pdf`
and of `enscript -B -f Courier12 -L 66 -p - SCRIPT.TWO | ps2pdf - out.pdf` on
the disk output, the ratio, both files' sizes, folioframe's peak resident
memory and its pages.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME = "/usr/bin/time"


def timed(argv, shell=False):
    """Wall time and peak resident memory (KB, of the program alone) of one run."""
    measure = os.path.exists(TIME) and not shell
    full = [TIME, "-f", "%M", "-o", "rss.txt"] + argv if measure else argv
    start = time.perf_counter()
    proc = subprocess.run(full, shell=shell, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("failed: " + str(argv) + ": " + proc.stderr.decode())
    rss = int(open("rss.txt").read().split()[-1]) if measure else 0
    return elapsed, rss


def pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    found = re.search(r"^Pages:\s+(\d+)", info, re.M)
    return int(found.group(1)) if found else 0


def main():
    folioframe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.getcwd(), "folioframe")
    folioframe = os.path.abspath(folioframe)
    peer = shutil.which("enscript") and shutil.which("ps2pdf")
    if not peer:
        print("enscript or ps2pdf is not installed (Debian enscript, ghostscript): timing folioframe alone")
    env = dict(os.environ, SOURCE_DATE_EPOCH="1700000000")
    os.environ.update(env)
    with tempfile.TemporaryDirectory() as work:
        os.chdir(work)
        print("input   pages  folioframe  peer     ratio  PDF size    peer size   peak RSS")
        for label, size in (("2 MB", 2_000_000), ("20 MB", 20_000_000)):
            subprocess.run([sys.executable, os.path.join(HERE, "make_script.py"), str(size), "SCRIPT.ASC"],
                           check=True)
            subprocess.run([folioframe, "--two-column", "SCRIPT.ASC", "-o", "SCRIPT.TWO"], check=True)
            ours, theirs, peak = [], [], 0
            for _ in range(3):
                for old in ("SCRIPT.PDF", "peer.pdf"):
                    if os.path.exists(old):
                        os.remove(old)
                t, rss = timed([folioframe, "--two-column", "SCRIPT.ASC", "--pdf", "--paper", "letter"])
                ours.append(t)
                peak = max(peak, rss)
                if peer:
                    t, _ = timed("enscript -q -B -f Courier12 -L 66 -p - SCRIPT.TWO | ps2pdf - peer.pdf", True)
                    theirs.append(t)
            size_ours = os.path.getsize("SCRIPT.PDF")
            size_peer = os.path.getsize("peer.pdf") if peer else 0
            best_peer = min(theirs) if theirs else 0.0
            ratio = min(ours) / best_peer if best_peer else 0.0
            print(f"{label:7} {pages('SCRIPT.PDF'):5}  {min(ours):8.2f} s  {best_peer:6.2f} s  {ratio:5.2f}  "
                  f"{size_ours / 1e6:7.2f} MB  {size_peer / 1e6:7.2f} MB  {peak / 1024:6.1f} MB")


if __name__ == "__main__":
    main()
