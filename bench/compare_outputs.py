#!/usr/bin/env python3
"""Every output of random scripts, byte for byte, from two builds of folioframe.

Usage:
  compare_outputs.py OLD NEW [--scripts N] [--seed S] [--jobs J] [--interactive N]
                     [--keep DIR] [--show K]
  compare_outputs.py --build-old REV NEW [options as above]
  compare_outputs.py --self-test BUILD [--jobs J]

OLD and NEW are build folders (holding `folioframe` and `folioframe-pdf.so`) or
the programs themselves. N random scripts (default 2000) are made from the seed
(default 1): dot commands in random mixes, scenes, chains, underlines, headings,
titles, page layout, printer codes, comments, long lines, tabs and empty
paragraphs, in ASCII, code page 437 and UTF-8. Each is run through both programs
in every batch mode (--two-column, --prompter, --scene-sort, --print-file plain
and --formatted) to every destination (a disk file, the default file, standard
output, the printer's bytes, a PDF) with options drawn at random; the exit
status, standard output, standard error and every file a run leaves are
compared. Each script runs in the same folder for both programs, one after the
other, so paths in messages agree.

With --interactive N (default 50) the first N scripts also go through the
interactive program under tmux: a two-column, prompter and scene-sort output to
disk, to the printer port (FOLIOFRAME_LPT1 is a file) and to the screen, where
the screen file (the work file the viewer shows) and the viewer's first page are
taken. 0 leaves this out; it needs tmux.

A summary line is printed, then the first K (default 10) differences; the script
and both sides' outputs of a differing run are kept under DIR (default
./compare-differences) with `run.sh` to repeat them. Exit status 0 when all is
the same, 1 on any difference, 2 for a usage error.

--build-old REV exports git revision REV of the repository this script lives in
(`git archive`, so no worktree is registered) into /tmp/folioframe-old-REV and
builds the program and its PDF module there, then compares it with NEW.

--self-test compares BUILD with itself through a wrapper that flips one byte of
two outputs (a standard output and a disk file) and checks that exactly those
runs are reported and nothing else: the comparison sees a one-byte change and
gives no false alarms.
"""
import argparse
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
EPOCHS = ("1700000000", "946684800", "1234567890")
RUN_TIMEOUT = 60

# ---------------------------------------------------------------------------
# Random scripts

WORDS = ("the river light water valley morning city narrator music farmer field stone mist pool "
         "fern drop spring wide shot close aerial gate lower third dusk reflection embankment "
         "orchard timber mill grandson hundred kilometres travelled self-made and/or CUT TO: "
         "SFX: ANNCR (V.O.): 12:30 -- ... don't \"quoted\" (aside) #7 50% a").split()
ACCENTED = "é è à ü ö ñ ç ß Ø å façade naïve Zürich München São café".split()
CJK = "日本語 漢字 東京 映像 音声 場面 カメラ 한국어 中文 ｶﾀｶﾅ".split()
COMBINING = ["e\u0301", "a\u0308", "n\u0303", "o\u0302\u0323", "Z\u0336"]
OTHER_UTF8 = ["—", "…", "“quoted”", "€5", "½", "→", "♪", "Ω", "\U0001F3AC"]


class Words:
    """Words of one encoding: 'ascii', 'cp437' (bytes above 127) or 'utf8'."""

    def __init__(self, rng, kind):
        self.rng = rng
        self.kind = kind

    def word(self):
        rng = self.rng
        roll = rng.random()
        if self.kind == "utf8" and roll < 0.25:
            return rng.choice((ACCENTED, CJK, COMBINING, OTHER_UTF8)[rng.randrange(4)]).encode()
        if self.kind == "cp437" and roll < 0.2:
            return bytes(rng.randrange(128, 256) for _ in range(rng.randint(1, 4)))
        w = rng.choice(WORDS)
        if rng.random() < 0.08:
            w = "_" + w + "_"  # underlined
        elif rng.random() < 0.03:
            w = "_" + w  # an underline left open
        return w.encode()

    def text(self, n):
        parts = []
        for _ in range(n):
            parts.append(self.word())
            r = self.rng.random()
            parts.append(b"\t" if r < 0.04 else b"  " if r < 0.07 else b" ")
        return b"".join(parts[:-1]) if parts else b""


def number_text(rng, low, high, bad=0.05):
    if rng.random() < bad:
        return rng.choice(("", "x", "-3", "0", "99999", "4a", " 7"))
    return str(rng.randint(low, high))


def setting_lines(rng, w):
    """Layout and heading commands, most near the top of a script."""
    lines = []
    for _ in range(rng.randint(0, 9)):
        c = rng.randrange(17)
        if c == 0:
            lines.append(b".HE " + w.text(rng.randint(0, 14)))
        elif c == 1:
            lines.append(b".HD" + str(rng.randint(0, 8)).encode() + b" " + w.text(rng.randint(0, 10)))
        elif c in (2, 3):
            lines.append(b".TL" + str(rng.randint(1, 4)).encode() + b" " + w.text(rng.randint(0, 12)))
        elif c == 4:
            # Mostly a page that holds its lines; now and then one that cannot.
            lines.append(b".PL " + (number_text(rng, 60, 90) if rng.random() < 0.85
                                    else number_text(rng, 10, 120, 0.1)).encode())
        elif c == 5:
            lines.append(b".NL " + (number_text(rng, 10, 52) if rng.random() < 0.85
                                    else number_text(rng, 5, 100, 0.1)).encode())
        elif c == 6:
            lines.append(b".PN " + number_text(rng, 1, 999).encode())
        elif c == 7:
            lines.append(b".SN " + number_text(rng, 0, 9999 if rng.random() < 0.05 else 20).encode())
        elif c == 8:
            lines.append(b".CW " + number_text(rng, 18, 42, 0.1).encode())
        elif c == 9:
            lines.append(b".DS")
        elif c == 10:
            lines.append(b".SD")
        elif c == 11:
            lines.append(b".LH " + w.text(rng.randint(0, 4)))
        elif c == 12:
            lines.append(b".RH " + w.text(rng.randint(0, 4)))
        elif c == 13:
            lines.append(b".SL")
        elif c in (14, 15):
            codes = " ".join(str(rng.choice((27, 15, 18, 69, 70, 64, 0, 255, 7, 300)))
                             for _ in range(rng.randint(0, 6)))
            lines.append(b".PR" + rng.choice((b"1", b"2", b"3")) + b" " + codes.encode())
        else:
            lines.append(rng.choice((b".NP", b".np", b".XX unknown", b". lone dot", b".")))
    return lines


def body_lines(rng, w, paragraphs):
    lines = []
    for _ in range(paragraphs):
        for _ in range(rng.randint(1, 4)):
            c = rng.random()
            if c < 0.22:
                cmd = rng.choice((b".V# ", b".A# ", b".v# ", b".VIDEO# "))
            elif c < 0.70:
                cmd = rng.choice((b".V ", b".A ", b".a ", b".AUDIO ", b".VISUAL ", b".V", b".A"))
            elif c < 0.76:
                cmd = rng.choice((b".W ", b".WIDE "))
            elif c < 0.80:
                cmd = b""  # text before or between switches
            else:
                cmd = rng.choice((b".V ", b".A "))
            n = rng.randint(0, 25)
            if rng.random() < 0.04:
                n = rng.randint(60, 700)  # a long line
            lines.append(cmd + w.text(n))
            for _ in range(rng.choice((0, 0, 0, 1, 2))):
                lines.append(w.text(rng.randint(1, 20)))  # continuation lines
        r = rng.random()
        if r < 0.05:
            lines.append(b".NP")
        elif r < 0.08:
            lines.append(b".CO")
            lines += [w.text(rng.randint(0, 8)) for _ in range(rng.randint(0, 3))]
        elif r < 0.10:
            lines.append(b".SN " + number_text(rng, 0, 50).encode())
        elif r < 0.12:
            lines.append(b"   ")  # blanks alone end a paragraph too
        elif r < 0.14:
            lines.append(b"\t")
        elif r < 0.17:
            lines += setting_lines(rng, w)[:1]
        lines.append(b"")
        if rng.random() < 0.1:
            lines.append(b"")  # an empty paragraph
    return lines


def make_scripts(seed, index):
    """The files of one case, as {name: bytes}; the first is the script."""
    rng = random.Random(f"{seed}:{index}")
    kind = rng.choice(("ascii", "ascii", "cp437", "utf8", "utf8"))
    eol = b"\r\n" if rng.random() < 0.7 else b"\n"
    w = Words(rng, kind)
    files = {}
    lines = setting_lines(rng, w) + [b""] + body_lines(rng, w, rng.randint(1, 40))
    chain = rng.random()
    if chain < 0.25:
        # A chain of one or two further files, perhaps in the other encoding.
        names = ["PART2.ASC", "part3.asc"][:rng.randint(1, 2)]
        lines.append(b".CH " + names[0].encode())
        for i, name in enumerate(names):
            w2 = Words(rng, rng.choice((kind, "ascii", "cp437", "utf8")))
            part = body_lines(rng, w2, rng.randint(1, 8))
            if rng.random() < 0.2:
                part = setting_lines(rng, w2) + part
            if i + 1 < len(names):
                part.append(b".CH " + names[i + 1].encode())
            files[name] = eol.join(part) + eol
    elif chain < 0.28:
        lines.append(b".CH MISSING.ASC")  # a chain that cannot be followed
    text = eol.join(lines) + (eol if rng.random() < 0.9 else b"")
    if kind == "utf8" and rng.random() < 0.2:
        text = b"\xef\xbb\xbf" + text  # byte-order mark
    if rng.random() < 0.03:
        text += b"\x1a"  # an end-of-file mark
    if index % 100 == 0:
        # The mini-manual, printed as the program prints it.
        with open(os.path.join(HERE, "..", "docs", "FOLIOFRM.DOC"), "rb") as f:
            files["FOLIOFRM.DOC"] = f.read()
    return {"S.ASC": text, **files}


# ---------------------------------------------------------------------------
# The batch runs of one case


def paged_options(rng, mode):
    opts = []
    if rng.random() < 0.3:
        starts = (1, 1, 1, 2, 2, 3, 50) + ((0, -5) if mode == "--two-column" else ())
        opts += ["--start-page", str(rng.choice(starts))]
    if rng.random() < 0.3:
        opts += ["--stop-page", str(rng.choice((1, 2, 3, 4, 999, 999, 5000)))]
    return opts


def mode_options(rng, mode):
    opts = []
    if rng.random() < 0.4:
        opts += ["--copies", str(rng.randint(1, 3))]
    if rng.random() < 0.2:
        opts += ["--paper", rng.choice(("letter", "a4", "A4"))]
    if mode == "--two-column":
        opts += paged_options(rng, mode)
    elif mode == "--prompter":
        if rng.random() < 0.3:
            opts += ["--start-scene", str(rng.choice((1, 2, 3, 5, 0, 20)))]
        if rng.random() < 0.3:
            opts += ["--stop-scene", str(rng.choice((2, 4, 9999, 9999, 12, 20000)))]
        if rng.random() < 0.5:
            opts += ["--position", rng.choice(("centered", "left", "right", "Left"))]
        if rng.random() < 0.5:
            opts += ["--width", str(rng.choice((15, 16, 24, 33, 40, 59, 60)))]
        if rng.random() < 0.5:
            opts += ["--spacing", rng.choice(("single", "double", "triple"))]
        if rng.random() < 0.5:
            opts += ["--across-perfs", rng.choice(("yes", "no", "no"))]
    elif mode == "--scene-sort":
        opts += paged_options(rng, mode)
        if rng.random() < 0.5:
            opts += ["--lines", rng.choice(("1", "2", "5", "9", "all", "40"))]
        if rng.random() < 0.4:
            opts += ["--group-pages", rng.choice(("yes", "no"))]
    if rng.random() < 0.01:
        opts += rng.choice((["--width", "14"], ["--lines", "0"], ["--copies", "1000"]))  # usage errors
    return opts


def batch_runs(seed, index):
    """The command lines of one case: (name, args) in the order they run."""
    rng = random.Random(f"{seed}:{index}:runs")
    runs = []
    for mode, ext in (("--two-column", "TWO"), ("--prompter", "PRM"), ("--scene-sort", "SRT")):
        short = mode[2:4]
        dests = [
            ("disk", ["-o", f"{short}.{ext}"]),
            ("stdout", ["-o", "-"]),
            ("printer", ["--printer"] + (["-o", "-"] if rng.random() < 0.5 else ["-o", f"{short}.PRN"])),
            ("pdf", rng.choice((["--pdf"], ["--pdf", "-o", f"{short}.pdf"], ["-o", f"{short}.PDF"]))),
        ]
        for dest, out in dests:
            options = mode_options(rng, mode)
            if (mode, dest) == ("--two-column", "disk"):
                options = []  # the file the formatted printing below reads
            runs.append((f"{short}-{dest}", [mode, "S.ASC"] + out + options))
    # One output to the name the source gives (S.TWO, S.PRM or S.SRT).
    mode = rng.choice(("--two-column", "--prompter", "--scene-sort"))
    runs.append(("default-name", [mode, "S.ASC"] + mode_options(rng, mode)))
    copies = lambda: ["--copies", str(rng.randint(1, 3))] if rng.random() < 0.4 else []
    runs.append(("print-stdout", ["--print-file", "S.ASC"] + copies()))
    runs.append(("print-disk", ["--print-file", "S.ASC", "-o", "S.PRN"] + copies()))
    runs.append(("print-pdf", ["--print-file", "S.ASC", "--pdf"] + copies()))
    # An output of this very program, printed as an existing output file.
    runs.append(("formatted-stdout", ["--print-file", "--formatted", "tw.TWO"] + copies()))
    runs.append(("formatted-pdf", ["--print-file", "tw.TWO", "--formatted", "-o", "F.pdf"] + copies()))
    if index % 100 == 0:
        runs.append(("manual", ["--print-file", "--formatted", "FOLIOFRM.DOC"]))
    return runs


def environment(seed, index, folder):
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": folder,
        "TMPDIR": folder,
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
        "SOURCE_DATE_EPOCH": EPOCHS[index % len(EPOCHS)],
        "FOLIOFRAME_LPT1": os.path.join(folder, "lpt1.out"),
    }
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def snapshot(folder):
    files = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files


def reset(folder, inputs):
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    for name, data in inputs.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def run_batch_side(program, folder, inputs, runs, env):
    """Runs every command in `folder` from the inputs; returns one result per run."""
    reset(folder, inputs)
    results = []
    for _name, args in runs:
        before = snapshot(folder)
        try:
            p = subprocess.run([program] + args, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=RUN_TIMEOUT)
            status, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            status, out, err = "timeout", e.stdout or b"", e.stderr or b""
        after = snapshot(folder)
        changed = {n: d for n, d in after.items() if before.get(n) != d}
        changed.update({n: None for n in before if n not in after})
        results.append({"status": status, "stdout": out, "stderr": err, "files": changed})
    return results


# ---------------------------------------------------------------------------
# The interactive program under tmux

INTERACTIVE = (
    # menu key, option screen title, column of the values, disk prompt, "another" question,
    # the key that leaves the viewer
    ("t", "Options: Folioframe Two-Column Output", 32, "Two-column file to be created from S.ASC:",
     "Do another two-column output from S.ASC? (Y/N)?", "Escape"),
    ("p", "Options: Folioframe Prompter Output", 43, "Prompter file to be created from S.ASC:",
     "Do another prompter output from S.ASC? (Y/N)?", "x"),
    ("s", "Options: Folioframe Scene Sort Output", 42, "Sorted disk file to be created from S.ASC:",
     "Do another sorted scene output from S.ASC? (Y/N)?", "Escape"),
)
MAIN_MENU = "Folioframe 4.1 Main Menu"


class Journey:
    """One program in one tmux server of its own, driven by keys and read back as text."""

    def __init__(self, folder, program, env):
        self.folder = folder
        self.socket = os.path.join(folder, ".tmux.sock")
        self.program = program
        self.env = env
        self.log = []  # what happened, compared between the two programs

    def tmux(self, *args, capture=False):
        p = subprocess.run(["tmux", "-f", "/dev/null", "-S", self.socket] + list(args),
                           capture_output=True, env=self.env)
        return p.stdout.decode("utf-8", "replace") if capture else p.returncode

    def screen(self):
        return self.tmux("capture-pane", "-p", capture=True)

    def settled_screen(self):
        # The text shows before the rest of a frame may be drawn: the screen is
        # read until two readings agree.
        last = self.screen()
        for _ in range(50):
            time.sleep(0.03)
            now = self.screen()
            if now == last:
                break
            last = now
        return last

    def wait(self, text, seconds=10.0):
        end = time.monotonic() + seconds
        while True:
            if text in self.screen():
                return True
            if time.monotonic() > end:
                return False
            time.sleep(0.01)

    def step(self, keys, text):
        for key in keys.split():
            self.tmux("send-keys", key)
        if keys.endswith("Escape"):
            time.sleep(0.15)  # a lone Esc must be read as Esc before the next key
        if self.wait(text):
            return True
        self.log.append(("stalled", keys, text, self.settled_screen()))
        return False

    def start(self):
        script = os.path.join(self.folder, ".session.sh")
        with open(script, "w") as f:
            f.write(f"cd '{self.folder}'\nsh -c 'echo $$ > .pid; exec {self.program} C'\n"
                    "echo $? > .rc.tmp\nmv .rc.tmp .rc\nsleep 60\n")
        self.tmux("new-session", "-d", "-x", "80", "-y", "25", "sh " + script)
        return self.wait(MAIN_MENU)

    def wait_for_end(self, seconds=10.0):
        end = time.monotonic() + seconds
        while not os.path.exists(os.path.join(self.folder, ".rc")) and time.monotonic() < end:
            time.sleep(0.01)

    def stop(self):
        """Ends the program by SIGTERM if it still runs, so it tidies up as it would for a user."""
        if not os.path.exists(os.path.join(self.folder, ".rc")):
            try:
                with open(os.path.join(self.folder, ".pid")) as f:
                    os.kill(int(f.read()), 15)
                self.wait_for_end()
            except (OSError, ValueError):
                pass
        self.tmux("kill-server")

    def work_files(self):
        # A work file's name is made from the clock: only its extension is compared.
        return {"!*" + os.path.splitext(n)[1]: d for n, d in snapshot(self.folder).items() if n.startswith("!")}

    def output(self, item, title, at, disk_prompt, another, leave):
        value = lambda v: "A. Print to".ljust(at - 1) + v
        self.tmux("send-keys", item)
        if not self.wait("Filename or Directory Mask"):
            return self.log.append(("stalled", item, "file box", self.settled_screen()))
        self.tmux("send-keys", "C-y")
        self.tmux("send-keys", "-l", "S.ASC")
        if not self.step("Enter", title):
            return
        # Disk, then the printer port, then the screen.
        if not (self.step("a a", value("Disk")) and self.step("F1", disk_prompt) and self.step("Enter", another)):
            return
        if not (self.step("y", value("Disk")) and self.step("a a", value("Printer")) and
                self.step("F1", "Is your printer loaded and turned on? (Y/N)?") and self.step("y", another)):
            return
        if not (self.step("y", value("Printer")) and self.step("a", value("Screen")) and
                self.step("F1", "To eXit press X or <ESC>.")):
            return
        self.log.append(("screen file", item, self.work_files()))
        self.log.append(("viewer", item, self.settled_screen()))
        if self.step(leave, another):
            self.step("n", MAIN_MENU)


def run_interactive_side(program, folder, inputs, env):
    reset(folder, inputs)
    env = dict(env, TERM="screen")
    journey = Journey(folder, program, env)
    try:
        if journey.start():
            for entry in INTERACTIVE:
                journey.output(*entry)
                if journey.log and journey.log[-1][0] == "stalled":
                    break
            else:
                journey.tmux("send-keys", "Escape")
                journey.wait_for_end()
        else:
            journey.log.append(("stalled", "", MAIN_MENU, journey.settled_screen()))
    finally:
        journey.stop()
    # Names made from the clock or at random are compared by their kind alone.
    kind = lambda n: ("!*" + os.path.splitext(n)[1] if n.startswith("!") else
                      ".folioframe-*" if n.startswith(".folioframe-") else n)
    files = {kind(n): d for n, d in snapshot(folder).items()
             if n not in inputs and n not in (".session.sh", ".tmux.sock", ".pid")}
    return {"log": journey.log, "files": files}


# ---------------------------------------------------------------------------
# Comparing


def first_difference(a, b):
    if a is None or b is None:
        return "missing on the old side" if a is None else "missing on the new side"
    if isinstance(a, int) or isinstance(b, int) or isinstance(a, str) or isinstance(b, str):
        return f"{a!r} against {b!r}"
    n = min(len(a), len(b))
    i = next((k for k in range(n) if a[k] != b[k]), n)
    where = f"at byte {i} (lengths {len(a)} and {len(b)})"
    if i < n:
        where += f": 0x{a[i]:02x} against 0x{b[i]:02x}"
    context = lambda x: repr(x[max(0, i - 20):i + 20])
    return f"{where}; old {context(a)}, new {context(b)}"


def compare_results(old, new):
    """[(what, description)] for every part of two results that differs."""
    diffs = []
    for key in sorted(set(old) | set(new)):
        a, b = old.get(key), new.get(key)
        if key in ("files", "log") and isinstance(a, dict) and isinstance(b, dict):
            for name in sorted(set(a) | set(b)):
                if a.get(name) != b.get(name) or (name in a) != (name in b):
                    diffs.append((f"file {name}", first_difference(a.get(name), b.get(name))))
        elif a != b:
            if key == "log":
                diffs.append(("journey", describe_log(a, b)))
            else:
                diffs.append((key, first_difference(a, b)))
    return diffs


def describe_log(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            if x[0] == "screen file" and y[0] == "screen file":
                names = sorted(set(x[2]) | set(y[2]))
                parts = [f"{n}: {first_difference(x[2].get(n), y[2].get(n))}"
                         for n in names if x[2].get(n) != y[2].get(n)]
                return f"screen file of '{x[1]}' " + "; ".join(parts)
            return f"step {i}: old {str(x)[:300]!r}, new {str(y)[:300]!r}"
    return f"old has {len(a)} steps, new {len(b)}"


def shell_line(args, env):
    quote = lambda s: "'" + s.replace("'", "'\\''") + "'"
    sets = " ".join(f"{k}={quote(v)}" for k, v in env.items() if k in ("SOURCE_DATE_EPOCH", "LC_ALL"))
    return f"{sets} \"$FOLIOFRAME\" " + " ".join(quote(a) for a in args)


def keep_case(keep, index, inputs, runs, env, differing, sides):
    """Keeps the script and both sides' outputs of the differing runs for repeating them."""
    folder = os.path.join(keep, f"case-{index:05d}")
    reset(folder, inputs)
    with open(os.path.join(folder, "run.sh"), "w") as f:
        f.write("#!/bin/sh\n# FOLIOFRAME=path/to/folioframe sh run.sh   (repeats the differing runs)\n")
        f.write(": \"${FOLIOFRAME:?set FOLIOFRAME to the program}\"\n")
        for name, args in runs:
            mark = "" if name in differing else "# "
            f.write(f"{mark}{shell_line(args, env)}   # {name}\n")
    for side, results in sides.items():
        for name, result in results.items():
            if name not in differing:
                continue
            out = os.path.join(folder, side, name)
            os.makedirs(out, exist_ok=True)
            for part in ("stdout", "stderr"):
                if part in result:
                    with open(os.path.join(out, part), "wb") as f:
                        f.write(result[part])
            if "status" in result:
                with open(os.path.join(out, "status"), "w") as f:
                    f.write(f"{result['status']}\n")
            for fname, data in (result.get("files") or {}).items():
                if data is not None:
                    with open(os.path.join(out, fname), "wb") as f:
                        f.write(data)
            for i, entry in enumerate(result.get("log", [])):
                if entry[0] in ("viewer", "stalled"):
                    with open(os.path.join(out, f"screen-{i}.txt"), "w") as f:
                        f.write(entry[-1])
                elif entry[0] == "screen file":
                    for fname, data in entry[2].items():
                        with open(os.path.join(out, f"screen-file-{entry[1]}-{fname}"), "wb") as f:
                            f.write(data)
    return folder


def compare_case(job):
    """Runs one case on both programs; returns its summary and differences."""
    old, new, seed, index, work, keep, interactive = job
    inputs = make_scripts(seed, index)
    runs = batch_runs(seed, index)
    folder = os.path.join(work, f"case-{index:05d}")
    env = environment(seed, index, folder)
    sides = {}
    for side, program in (("old", old), ("new", new)):
        results = run_batch_side(program, folder, inputs, runs, env)
        sides[side] = {name: r for (name, _), r in zip(runs, results)}
        if interactive:
            sides[side]["interactive"] = run_interactive_side(program, folder, inputs, env)
    shutil.rmtree(folder, ignore_errors=True)
    differences = []
    for name in sides["old"]:
        for what, text in compare_results(sides["old"][name], sides["new"][name]):
            args = dict(runs).get(name, ["(interactive journey)"])
            differences.append((index, name, " ".join(args), what, text))
    kept = None
    if differences:
        kept = keep_case(keep, index, inputs, runs, env, {d[1] for d in differences}, sides)
    statuses = [sides["old"][name]["status"] for name, _ in runs]
    stalled = interactive and any(e[0] == "stalled" for e in sides["old"]["interactive"]["log"])
    return {"index": index, "runs": len(runs) + (1 if interactive else 0), "statuses": statuses,
            "differences": differences, "kept": kept, "stalled": stalled}


def program_of(path):
    if os.path.isdir(path):
        path = os.path.join(path, "folioframe")
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        sys.exit(f"compare_outputs: no folioframe program at {path}")
    return os.path.abspath(path)


def compare(old, new, scripts, seed, jobs, interactive, keep, show, quiet=False):
    """Returns the list of differences, after printing the summary."""
    if interactive and shutil.which("tmux") is None:
        print("compare_outputs: tmux is not installed; the interactive sample is left out", file=sys.stderr)
        interactive = 0
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="ff-compare-")
    keep = os.path.abspath(keep)
    if os.path.isdir(keep):
        for name in os.listdir(keep):  # the cases an earlier comparison kept
            if name.startswith("case-"):
                shutil.rmtree(os.path.join(keep, name), ignore_errors=True)
    jobs_list = [(old, new, seed, i, work, keep, i < interactive) for i in range(scripts)]
    differences, statuses, runs, kept, stalled = [], {}, 0, [], 0
    try:
        with multiprocessing.Pool(jobs) as pool:
            for case in pool.imap_unordered(compare_case, jobs_list, chunksize=1):
                runs += case["runs"]
                stalled += case["stalled"]
                for s in case["statuses"]:
                    statuses[s] = statuses.get(s, 0) + 1
                differences += case["differences"]
                if case["kept"]:
                    kept.append(case["kept"])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    differences.sort()
    seconds = time.monotonic() - started
    cases = len({d[0] for d in differences})
    by_status = ", ".join(f"{k}: {v}" for k, v in sorted(statuses.items(), key=str))
    if not quiet or differences:
        print(f"compare_outputs: {scripts} scripts (seed {seed}), {runs} runs "
              f"({min(interactive, scripts)} interactive journeys, {stalled} ended early by a notice), "
              f"{len(differences)} differences "
              f"in {cases} scripts, {seconds:.0f} s; batch exit status {by_status}")
        for index, name, args, what, text in differences[:show]:
            print(f"  case-{index:05d} {name} [{args}]: {what} differs {text}")
        if differences:
            print(f"  scripts kept for repeating in {keep}")
    return differences


# ---------------------------------------------------------------------------
# Building an old revision


def build_old(rev, jobs):
    top = subprocess.run(["git", "-C", HERE, "rev-parse", "--show-toplevel"], capture_output=True,
                         text=True, check=True).stdout.strip()
    commit = subprocess.run(["git", "-C", top, "rev-parse", "--short", rev + "^{commit}"],
                            capture_output=True, text=True)
    if commit.returncode != 0:
        sys.exit(f"compare_outputs: no revision {rev} in {top}")
    source = f"/tmp/folioframe-old-{commit.stdout.strip()}"
    build = os.path.join(source, "build")
    if not os.path.isdir(source):
        os.makedirs(source)
        archive = subprocess.Popen(["git", "-C", top, "archive", commit.stdout.strip()], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", source], stdin=archive.stdout, check=True)
        archive.wait()
    subprocess.run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DFOLIOFRAME_TESTS=OFF", "-DFOLIOFRAME_BENCH=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(jobs), "--target", "folioframe", "folioframe_pdf"],
                   check=True, stdout=subprocess.DEVNULL)
    return build


# ---------------------------------------------------------------------------
# The self-test

WRAPPER = r'''#!/usr/bin/env python3
# Runs the real program, then changes one byte of an output in the chosen runs.
import os, subprocess, sys
real, log = {real!r}, {log!r}
args = sys.argv[1:]
if args in ([], ["C"], ["M"]):
    os.execv(real, [real] + args)  # the interactive program, on the terminal
case = os.path.basename(os.getcwd())
p = subprocess.run([real] + args, stdout=subprocess.PIPE)
out = p.stdout
def flip(data):
    i = len(data) // 2
    return data[:i] + bytes([data[i] ^ 0x20]) + data[i + 1:]
def flipped(kind):
    try:
        with open(log) as f: return any(line.startswith(kind + " ") for line in f)
    except FileNotFoundError:
        return False
def note(kind):
    with open(log, "a") as f: f.write(kind + " " + case + " " + " ".join(args) + "\n")
def output_named():
    return args[args.index("-o") + 1] if "-o" in args else None
plain = "--pdf" not in args and "--printer" not in args
# The first of each kind of run met (in parallel runs perhaps a few more) is
# changed; every change is noted in the log.
if "--scene-sort" in args and plain and output_named() == "-" and out and not flipped("stdout"):
    out = flip(out)
    note("stdout")
if "--prompter" in args and plain and p.returncode == 0 and not flipped("file"):
    name = output_named()
    if name not in (None, "-") and not name.lower().endswith(".pdf"):
        with open(name, "rb") as f: data = f.read()
        if data:
            with open(name, "wb") as f: f.write(flip(data))
            note("file")
sys.stdout.buffer.write(out)
sys.exit(p.returncode)
'''


def self_test(build, jobs):
    program = program_of(build)
    with tempfile.TemporaryDirectory(prefix="ff-selftest-") as tmp:
        log = os.path.join(tmp, "flips.log")
        wrapper = os.path.join(tmp, "flipping-folioframe")
        with open(wrapper, "w") as f:
            f.write(WRAPPER.format(real=program, log=log))
        os.chmod(wrapper, 0o755)
        # Two interactive journeys (the program unchanged) as well, if tmux is there.
        journeys = 2 if shutil.which("tmux") else 0
        differences = compare(program, wrapper, 6, 1, jobs, journeys, os.path.join(tmp, "kept"), 10)
        flips = []
        if os.path.exists(log):
            with open(log) as f:
                flips = [line.rstrip("\n").split(" ", 2) for line in f]
        flipped = {(case, args) for _, case, args in flips}
        found = {(f"case-{d[0]:05d}", d[2]) for d in differences}
        kinds = {"stdout" if d[3] == "stdout" else "file" if d[3] == "file pr.PRM" else d[3] for d in differences}
        if {kind for kind, _, _ in flips} != {"stdout", "file"} or found != flipped or kinds != {"stdout", "file"}:
            print(f"self-test FAILED: flipped {sorted(flipped)}, reported {sorted(found)} as {kinds}")
            return 1
        print(f"self-test passed: the {len(flipped)} flipped bytes were reported, nothing else")
        return 0


def main():
    parser = argparse.ArgumentParser(usage=argparse.SUPPRESS, description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="*", metavar="BUILD", help="OLD and NEW (or NEW with --build-old)")
    parser.add_argument("--scripts", type=int, default=2000, metavar="N")
    parser.add_argument("--seed", type=int, default=1, metavar="S")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1), metavar="J")
    parser.add_argument("--interactive", type=int, default=50, metavar="N")
    parser.add_argument("--keep", default="compare-differences", metavar="DIR")
    parser.add_argument("--show", type=int, default=10, metavar="K")
    parser.add_argument("--build-old", metavar="REV")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        if len(args.builds) != 1:
            parser.error("--self-test takes one BUILD")
        return self_test(args.builds[0], args.jobs)
    want = 1 if args.build_old else 2
    if len(args.builds) != want:
        parser.error("give OLD and NEW, or --build-old REV and NEW")
    old = program_of(build_old(args.build_old, args.jobs) if args.build_old else args.builds[0])
    new = program_of(args.builds[-1])
    differences = compare(old, new, args.scripts, args.seed, args.jobs, args.interactive, args.keep, args.show)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
