#!/usr/bin/env python3
"""The prompter pages in a real browser: headless chromium driven by selenium.

Every server is started by the test on 127.0.0.1 with a port the system
chooses, and stopped by it. Times are measured on the pages' own clocks
(corrected to the server's), never against the test's wall time, and every
wait is bounded.
"""
import json
import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

PROGRAM = os.environ.get("FOLIOFRAME", "folioframe")

PARAGRAPH = ("Every morning the boats go out before the sun is up and the harbour wakes slowly "
             "while the gulls wheel over the water and the nets are hauled in one by one.")


def script_text(scenes=12, first="Open on the harbour"):
    lines = []
    for n in range(scenes):
        lines.append(".V# %s, scene %d." % (first if n == 0 else "The market", n + 1))
        lines.append(".A NARRATOR: " + PARAGRAPH + " This is scene %d." % (n + 1))
        lines.append("")
    return "\n".join(lines) + "\n"


def find_browser():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    return None


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:  # told as a skip below
    webdriver = None


class Server:
    def __init__(self, source, *extra):
        self.proc = subprocess.Popen(
            [PROGRAM, "--prompt", source, "--serve", "127.0.0.1:0", *extra],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.display = self.control = None
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and (self.display is None or self.control is None):
            line = self.proc.stdout.readline()
            if not line:
                break
            if line.startswith("Prompter display: "):
                self.display = line.split(": ", 1)[1].strip()
            if line.startswith("Prompter control: "):
                self.control = line.split(": ", 1)[1].strip()
        if self.display is None or self.control is None:
            self.stop()
            raise RuntimeError("the server told no addresses: " + self.proc.stderr.read())
        self.base = self.display.split("/display")[0]

    def alive(self):
        return self.proc.poll() is None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                return self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        return self.proc.returncode


def browser(width=900, height=700):
    options = webdriver.ChromeOptions()
    options.binary_location = find_browser()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=%d,%d" % (width, height), "--disable-background-timer-throttling",
                "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows",
                "--no-first-run", "--disable-extensions", "--disable-sync",
                "--disable-component-update", "--no-default-browser-check"):
        options.add_argument(arg)
    driver_path = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    driver = webdriver.Chrome(service=Service(driver_path), options=options)
    driver.set_page_load_timeout(30)
    driver.set_script_timeout(30)
    return driver


def wait_for(driver, script, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("not within %d s: %s" % (timeout, script))


READY = "return !!(window.FF && FF.text && FF.state && FF.connected && FF.bestRtt < Infinity && FF.frames.length > 2)"
CONTROL_READY = "return !!(window.FF && FF.text && FF.state && FF.connected && FF.bestRtt < Infinity)"


def frames(driver):
    return driver.execute_script("return FF.frames.slice()")


def unit_at(frame_list, s):
    """The unit a display showed at server time s, between two frames."""
    for a, b in zip(frame_list, frame_list[1:]):
        if a["s"] <= s <= b["s"]:
            if b["s"] == a["s"]:
                return a["u"]
            return a["u"] + (b["u"] - a["u"]) * (s - a["s"]) / (b["s"] - a["s"])
    return None


@unittest.skipIf(webdriver is None or find_browser() is None,
                 "chromium, chromium-driver or python3-selenium is not installed (test.sh installs them)")
class PrompterPages(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ff-serve-")
        self.source = os.path.join(self.dir, "HARBOUR.ASC")
        with open(self.source, "w") as f:
            f.write(script_text())
        self.servers = []
        self.drivers = []

    def tearDown(self):
        for driver in self.drivers:
            try:
                driver.quit()
            except Exception:
                pass
        for server in self.servers:
            server.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    def serve(self, *extra):
        server = Server(self.source, *extra)
        self.servers.append(server)
        return server

    def open(self, url, ready=READY, **size):
        driver = browser(**size)
        self.drivers.append(driver)
        driver.get(url)
        wait_for(driver, ready)
        return driver

    def command(self, control, message):
        control.execute_script("FF.send(arguments[0])", message)

    def wait_state(self, driver, condition):
        return wait_for(driver, "const s = FF.state; return s && (" + condition + ") ? s : null")

    def test_scrolls_evenly_while_playing_and_stops_within_100_ms_on_every_display(self):
        server = self.serve()
        control = self.open(server.control, CONTROL_READY)
        displays = [self.open(server.display), self.open(server.display, width=700, height=500)]
        control.execute_script("FF.send({t: 'rate', wpm: 300})")
        control.find_element("id", "play").click()
        self.wait_state(displays[0], "s.playing")
        time.sleep(3)
        shown = frames(displays[0])
        moving = [f for f in shown if f["playing"]][-90:]
        self.assertGreater(len(moving), 30)
        steps = [b["y"] - a["y"] for a, b in zip(moving, moving[1:])]
        self.assertTrue(all(step >= -1e-6 for step in steps), "the text went back while playing")
        mean = sum(steps) / len(steps)
        self.assertGreater(mean, 0, "the text did not move")
        self.assertLessEqual(max(steps), 2 * mean, "a step of %.2f px against a mean of %.2f" % (max(steps), mean))
        # Two displays of other sizes and the state agree on the word.
        first, second = frames(displays[0]), frames(displays[1])
        state = displays[0].execute_script("return FF.state")
        # Every paragraph's lines, each below the one before.
        tops = [line["top"] for line in displays[0].execute_script("return ffDisplay.lines()")]
        self.assertGreater(len(tops), 2 * 12)
        self.assertEqual(tops, sorted(set(tops)))
        words_per_line = displays[0].execute_script(
            "const l = ffDisplay.lines(); return FF.units() / Math.max(1, l.length)")
        common = max(first[0]["s"], second[0]["s"]) + 10
        end = min(first[-1]["s"], second[-1]["s"]) - 10
        self.assertLess(common, end)
        for k in range(5):
            s = common + (end - common) * k / 4
            a, b = unit_at(first, s), unit_at(second, s)
            ideal = displays[0].execute_script("return FF.unitAt(FF.modelTime(arguments[0], arguments[1]))", state, s)
            self.assertLess(abs(a - b) / words_per_line, 0.1)
            self.assertLess(abs(a - ideal) / words_per_line, 0.1)
        # A pause: every display stops within 100 ms of the server's time of it.
        control.find_element("id", "play").click()
        paused = self.wait_state(control, "!s.playing")
        for display in displays:
            stopped = wait_for(display, "const v = arguments[0]; const f = FF.frames.find((x) => x.v >= v);"
                               "return f ? f : null".replace("arguments[0]", str(paused["v"])))
            self.assertLessEqual(stopped["s"] - paused["anchor"], 100)
            later = wait_for(display, "const f = FF.frames; return f[f.length-1].s > %f ? f.slice(-5) : null"
                             % (stopped["s"] + 200))
            self.assertAlmostEqual(later[0]["u"], paused["unit"], places=6)
            self.assertEqual(later[0]["y"], later[-1]["y"])

    def test_mirroring_flips_the_text_and_each_display_keeps_its_look(self):
        server = self.serve()
        display = self.open(server.display)
        transform = "return getComputedStyle(document.getElementById('stage')).transform"
        self.assertIn(display.execute_script(transform), ("none", "matrix(1, 0, 0, 1, 0, 0)"))
        display.find_element("tag name", "body").send_keys("h")
        self.assertEqual(display.execute_script(transform), "matrix(-1, 0, 0, 1, 0, 0)")
        display.find_element("tag name", "body").send_keys("v")
        self.assertEqual(display.execute_script(transform), "matrix(-1, 0, 0, -1, 0, 0)")
        display.refresh()
        wait_for(display, READY)
        self.assertEqual(display.execute_script(transform), "matrix(-1, 0, 0, -1, 0, 0)")

    def test_a_page_without_the_token_is_refused(self):
        server = self.serve("--tokens")
        self.assertIn("?t=", server.control)
        control_token = server.control.split("?t=")[1]
        display_token = server.display.split("?t=")[1]
        self.assertNotEqual(control_token, display_token)
        cases = [
            ("/display", 403), ("/control", 403), ("/text.json", 403),
            # One digit changed: a token that ends in 0 gets a 1.
            ("/display?t=" + control_token[:-1] + ("1" if control_token.endswith("0") else "0"), 403),
            ("/control?t=" + display_token, 403),  # the display token only watches
            ("/display?t=" + display_token, 200), ("/control?t=" + control_token, 200),
            ("/../../etc/passwd?t=" + control_token, 404), ("/CMakeLists.txt?t=" + control_token, 404),
        ]
        for path, status in cases:
            try:
                got = urllib.request.urlopen(server.base + path, timeout=10).status
            except urllib.error.HTTPError as e:
                got = e.code
            self.assertEqual(got, status, path)
        host = server.base.split("//")[1]
        for query, origin, status in [("", "http://" + host, "403"),
                                      ("?t=" + control_token, "http://evil.example", "403"),
                                      ("?t=" + control_token, "http://" + host, "101")]:
            with socket.create_connection(("127.0.0.1", int(host.split(":")[1])), timeout=10) as s:
                s.sendall(("GET /ws%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                           "Origin: %s\r\n\r\n" % (query, host, origin)).encode())
                self.assertIn(status, s.recv(200).decode("latin-1").split("\r\n")[0])
        # A page opened without the token shows nothing of the script.
        driver = browser()
        self.drivers.append(driver)
        driver.get(server.base + "/display")
        self.assertNotIn("harbour", driver.page_source.lower())

    def test_a_reconnected_display_lands_on_the_word(self):
        server = self.serve()
        control = self.open(server.control, CONTROL_READY)
        display = self.open(server.display)
        self.command(control, {"t": "rate", "wpm": 300})
        self.command(control, {"t": "play"})
        self.wait_state(display, "s.playing")
        # Cut off, the display misses a pause and a jump made meanwhile.
        display.execute_script("FF.drop()")
        self.command(control, {"t": "scene", "n": 7})
        paused = self.command(control, {"t": "pause"}) or self.wait_state(control, "!s.playing")
        landed = wait_for(display, "return FF.connected && FF.state && FF.state.v >= %d ? FF.frames[FF.frames.length-1] : null"
                          % paused["v"])
        time.sleep(0.3)
        last = frames(display)[-1]
        self.assertAlmostEqual(last["u"], paused["unit"], places=6)
        scene7 = [s for s in display.execute_script("return FF.text.scenes") if s["n"] == 7][0]
        self.assertEqual(int(last["u"]), scene7["unit"])
        self.assertIsNotNone(landed)

    def test_watch_keeps_the_word_and_an_unreadable_version_keeps_the_text(self):
        server = self.serve("--watch")
        control = self.open(server.control, CONTROL_READY)
        display = self.open(server.display)
        self.command(control, {"t": "scene", "n": 5})
        self.command(control, {"t": "jump", "unit": 0})
        state = self.wait_state(control, "s.unit === 0")
        target = [s for s in control.execute_script("return FF.text.scenes") if s["n"] == 6][0]["unit"] + 7
        self.command(control, {"t": "jump", "unit": target})
        state = self.wait_state(display, "s.unit === %d" % target)
        word = display.execute_script("return document.querySelector('[data-u=\"%d\"]').textContent" % target)
        # Two scenes written in above, one changed below: the same word stays at the cue.
        text = script_text()
        parts = text.split("\n\n")
        parts.insert(1, ".V# Inserted.\n.A NARRATOR: A new paragraph of a few more words.")
        parts.insert(1, ".V# Inserted too.\n.A One more.")
        parts[-2] = parts[-2].replace("harbour", "quay")
        with open(self.source + ".new", "w") as f:
            f.write("\n\n".join(parts))
        os.replace(self.source + ".new", self.source)
        moved = self.wait_state(display, "s.tv > %d" % state["tv"])
        wait_for(display, "return FF.text && FF.text.tv === %d" % moved["tv"])
        self.assertNotEqual(int(moved["unit"]), target)
        again = display.execute_script(
            "return document.querySelector('[data-u=\"%d\"]').textContent" % int(moved["unit"]))
        self.assertEqual(again, word)
        # A version that cannot be read: told on every page, the text kept.
        with open(self.source, "w") as f:
            f.write(".CH MISSING.ASC\n")
        notice = wait_for(display, "const s = document.getElementById('status').textContent; return s || null")
        self.assertIn("MISSING", notice.upper())
        self.assertEqual(display.execute_script("return FF.text.tv"), moved["tv"])
        self.assertTrue(server.alive())

    def test_random_websocket_messages_change_nothing_and_crash_nothing(self):
        server = self.serve()
        control = self.open(server.control, CONTROL_READY)
        before = control.execute_script("return FF.state")
        rng = random.Random(24)
        alphabet = "{}[]\":,0123456789tpingplayrateunitscene -.eE\\u\x00\xff"
        messages = []
        for n in range(600):
            kind = n % 6
            if kind == 0:
                messages.append("".join(rng.choice(alphabet) for _ in range(rng.randint(0, 80))))
            elif kind == 1:
                messages.append(json.dumps({"t": rng.choice(["rate", "jump", "scene", "countdown"]),
                                            rng.choice(["wpm", "unit", "n", "s"]): rng.choice(
                                                ["fast", None, [], {}, -1e308, 1e308, -5, 1e13])}))
            elif kind == 2:
                messages.append(json.dumps({"t": rng.choice(["play", "pause", "toggle"]), "extra": n}))
            elif kind == 3:
                messages.append(json.dumps({"t": "".join(rng.choice("abcxyz") for _ in range(5))}))
            elif kind == 4:
                messages.append("[" * rng.randint(1, 600))
            else:
                messages.append(json.dumps({"t": "ping", "c": "x" * rng.randint(900, 3000)}))
        control.execute_script("""
            const url = 'ws://' + location.host + '/ws?role=control';
            window.fuzzDone = false;
            const ws = new WebSocket(url);
            ws.onopen = () => { for (const m of arguments[0]) ws.send(m);
              ws.send(new Uint8Array([1, 2, 3, 255])); setTimeout(() => { window.fuzzDone = true; ws.close(); }, 500); };
            ws.onerror = () => { window.fuzzDone = true; };
        """, messages)
        wait_for(control, "return window.fuzzDone")
        self.assertTrue(server.alive())
        self.command(control, {"t": "ping", "c": 1})
        time.sleep(0.3)
        after = control.execute_script("return FF.state")
        self.assertEqual(after["v"], before["v"])
        self.assertEqual((after["unit"], after["playing"], after["wpm"]), (before["unit"], before["playing"], before["wpm"]))
        with urllib.request.urlopen(server.control, timeout=10) as page:
            self.assertEqual(page.status, 200)
        self.assertEqual(server.stop(), 0)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
