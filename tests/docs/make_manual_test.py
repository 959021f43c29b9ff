#!/usr/bin/env python3
"""The mini-manual prints as 24 whole sheets, and its checks catch the faults
that would spoil that."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

DOCS = Path(__file__).resolve().parents[2] / "docs"
sys.path.insert(0, str(DOCS))

import make_manual  # noqa: E402

MANUAL = (DOCS / "FOLIOFRM.DOC").read_bytes()


def print_formatted(lines, sheet_lines=60):
    """The program's printing of a formatted file: a sheet takes 60 lines;
    when more follow, the empty lines after a full sheet are dropped and the
    next sheet starts with the first line that is not empty."""
    sheets, sheet = [], []
    source = iter(lines)
    held = None
    while True:
        line, held = (held, None) if held is not None else (next(source, None), None)
        if line is None:
            break
        sheet.append(line)
        if len(sheet) == sheet_lines:
            following = next(source, None)
            if following is None:
                break
            sheets.append(sheet)
            sheet = []
            while following == "":
                following = next(source, None)
            if following is None:
                break
            held = following
    if sheet:
        sheets.append(sheet)
    return sheets


def pages_of(data):
    lines = data.decode("ascii").split("\r\n")[:-1]
    return [lines[i:i + make_manual.PAGE_LENGTH] for i in range(0, len(lines), make_manual.PAGE_LENGTH)]


class PrintedManual(unittest.TestCase):
    def test_every_page_prints_on_a_sheet_of_its_own(self):
        pages = pages_of(MANUAL)
        sheets = print_formatted([line for page in pages for line in page])
        self.assertEqual(len(sheets), make_manual.PAGE_COUNT)
        for number, (page, sheet) in enumerate(zip(pages, sheets), start=1):
            self.assertEqual(sheet, page[:make_manual.SHEET_LINES], f"sheet {number}")
            self.assertEqual(sheet[-1].strip(), f"- {number} -")

    def test_the_disk_space_section_is_where_the_error_screen_sends_users(self):
        page = pages_of(MANUAL)[4]
        self.assertIn("Disk Space", page[0])
        self.assertIn("Disk Space", page[3])


class LayoutChecks(unittest.TestCase):
    def problems_after(self, change):
        lines = MANUAL.split(b"\r\n")[:-1]
        change(lines)
        return make_manual.check_layout(b"".join(line + b"\r\n" for line in lines))

    def test_the_committed_manual_passes(self):
        self.assertEqual(make_manual.check_layout(MANUAL), [])

    def test_faults_are_found(self):
        def set_line(page, row, text):
            def change(lines):
                lines[(page - 1) * 66 + row - 1] = text
            return change

        cases = {
            "a page must begin": set_line(3, 1, b""),
            "text after line 60": set_line(3, 61, b"stray"),
            "79 characters": set_line(3, 5, b"x" * 79),
            "outside 32-126": set_line(3, 5, b"caf\xc3\xa9"),
            "tab or a form feed": set_line(3, 5, b"a\tb"),
            "trailing blanks": set_line(3, 5, b"word "),
            "not its page number": set_line(3, 60, b"- 33 -"),
            "never mentions '.SL'": lambda lines: lines.__setitem__(
                slice(None), [line.replace(b".SL", b".XX") for line in lines]),
            "pages of 66 lines": lambda lines: lines.__delitem__(slice(-66, None)),
        }
        for expected, change in cases.items():
            with self.subTest(expected):
                problems = self.problems_after(change)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_lone_line_feeds_are_found(self):
        self.assertTrue(make_manual.check_layout(MANUAL.replace(b"\r\n", b"\n")))


class SourceChecks(unittest.TestCase):
    SOURCE = (DOCS / "manual.txt").read_text(encoding="ascii")

    def assert_refused(self, source, expected):
        with self.assertRaises(make_manual.ManualError) as caught:
            make_manual.layout(source)
        self.assertIn(expected, str(caught.exception))

    def test_an_overfull_page_is_refused(self):
        source = self.SOURCE.replace("@@h1 Scene Sort\n", "@@h1 Scene Sort\n\n" + "    line\n" * 40, 1)
        self.assert_refused(source, "lines of text")

    def test_an_unknown_reference_is_refused(self):
        self.assert_refused(self.SOURCE + "\n{page:Nowhere}\n", "unknown reference")

    def test_the_page_count_is_kept(self):
        self.assert_refused(self.SOURCE + "\n@@page\nmore\n", "it must have 24")

    def test_disk_space_stays_on_page_five(self):
        moved = self.SOURCE.replace("@@page\n@@h1 Disk Space", "@@h1 Disk Space", 1)
        moved = moved.replace("@@page\n@@h1 Writing a Script", "@@page\n@@page\n@@h1 Writing a Script", 1)
        self.assert_refused(moved, "must begin on page 5")

    def test_check_fails_when_the_manual_is_out_of_step(self):
        with tempfile.TemporaryDirectory() as scratch:
            source = Path(scratch) / "manual.txt"
            source.write_text(self.SOURCE.replace("Disk Space\n", "Disk Space\n\nOne more line.\n", 1))
            run = subprocess.run([sys.executable, str(DOCS / "make_manual.py"), "--check", "--source", str(source)],
                                 capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("is not what manual.txt gives", run.stderr)

    def test_filling_keeps_double_blanks_together(self):
        lines = make_manual.fill("a " * 30 + "Invalid filename.  Try again.", 40, "", "", 0)
        self.assertTrue(any("filename.  Try" in line for line in lines), lines)


if __name__ == "__main__":
    unittest.main()
