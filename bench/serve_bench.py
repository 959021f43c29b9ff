#!/usr/bin/env python3
"""The prompter server and its pages on this machine, in headless chromium.

Usage: serve_bench.py FOLIOFRAME

Measures, on 127.0.0.1 only and in a bounded number of steps:
  - control to display latency: from the server's time of a change to the
    display's frame that shows it, on the display's corrected clock (median, worst);
  - the display's position error in lines: the difference in the server's
    time as two pages reckon it, at the pace, over the words a line;
  - first paint of a 1 MB script: from the display's navigation to its first frame
    with the text;
  - the server's memory (VmRSS) and its CPU while paused with two pages open.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "serve"))
import browser_test as pages  # noqa: E402


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    pages.PROGRAM = sys.argv[1]
    work = tempfile.mkdtemp(prefix="ff-serve-bench-")
    source = os.path.join(work, "BIG.ASC")
    subprocess.run([sys.executable, os.path.join(HERE, "make_script.py"), str(1 << 20), source], check=True)
    server = pages.Server(source)
    drivers = []
    try:
        display = pages.browser(1280, 720)
        drivers.append(display)
        display.get(server.display)
        pages.wait_for(display, pages.READY, timeout=120)
        first = display.execute_script("return window.ffFirstFrame")
        print("first paint of a 1 MB script: %.0f ms after navigation" % first)
        control = pages.browser(900, 600)
        drivers.append(control)
        control.get(server.control)
        pages.wait_for(control, pages.CONTROL_READY, timeout=120)
        latencies = []
        for n in range(40):
            rate = 150 + 10 * (n % 2)
            control.execute_script("FF.send({t: 'rate', wpm: %d})" % rate)
            state = pages.wait_for(control, "return FF.state.wpm === %d ? FF.state : null" % rate)
            frame = pages.wait_for(display, "return FF.frames.find((f) => f.v >= %d) || null" % state["v"])
            latencies.append(frame["s"] - state["anchor"])
            time.sleep(0.05)
        latencies.sort()
        print("control to display: median %.1f ms, worst %.1f ms (%d changes)"
              % (statistics.median(latencies), latencies[-1], len(latencies)))
        wall = "return performance.timeOrigin + performance.now() - FF.serverNow()"
        a, b = display.execute_script(wall), control.execute_script(wall)
        words_per_line = display.execute_script("return FF.units() / Math.max(1, ffDisplay.lines().length)")
        error_lines = abs(a - b) * 150 / 60000 / words_per_line
        print("display position error: %.4f lines (clock offsets %.2f ms apart, %.1f words a line)"
              % (error_lines, abs(a - b), words_per_line))
        pid = server.proc.pid
        before = cpu_seconds(pid)
        time.sleep(5)
        print("server while paused: %.2f%% of a core, %d kB resident"
              % ((cpu_seconds(pid) - before) / 5 * 100, rss_kb(pid)))
    finally:
        for driver in drivers:
            driver.quit()
        server.stop()


if __name__ == "__main__":
    main()
