#!/usr/bin/env python3
"""Lays out the Folioframe mini-manual and checks it.

    python3 docs/make_manual.py            writes docs/FOLIOFRM.DOC from docs/manual.txt
    python3 docs/make_manual.py --check    fails unless docs/FOLIOFRM.DOC is what the
                                           source gives and meets every layout rule

The manual is printed by the program's "print an existing formatted file"
function, which sends 60 lines to a sheet and then drops the empty lines that
fill a page up to its length. So every page of FOLIOFRM.DOC is 66 lines: at
most 60 lines of text (the running header first, the page number last) and
six or more empty fill lines. A page whose first line were empty would lose
that line when printed, and a page of more than 60 lines would spill onto the
next sheet, so both are refused here.

Source format (docs/manual.txt):
  @@# text          a comment, dropped
  @@page [TITLE]    starts a new page; TITLE overrides the running header,
                    which otherwise names the section the page belongs to
  @@h1 TITLE        a section heading (underlined with "="); listed in the
                    contents and usable as a label
  @@h2 TITLE        a sub-heading (underlined with "-")
  @@label NAME      a label for the current page
  @@contents        the table of contents, one line per section
  {page:NAME}       replaced by the page number of a section or label

  Blocks are separated by empty lines. A block whose first line starts with a
  blank is kept exactly as written (examples, tables); the empty lines
  between two such blocks are kept too. A block whose first line starts with
  "- " is a list: each "- " line starts an item, filled with a hanging
  indent. A block starting with a digit, a dot and a blank is a numbered
  step, filled the same way. A block whose first line holds " :: " is a
  definition list: "TERM :: text" lines, further lines continuing the text;
  the terms form a column of their own, and a long term stands on a line of
  its own. Every other block is a paragraph, filled to the text width.
  Filling breaks lines only at single blanks, so a run of two blanks (as in
  the program's own messages) is never broken.
"""

import argparse
import re
import sys
from pathlib import Path

PAGE_COUNT = 24  # the program tells users the manual is 24 pages long
PAGE_LENGTH = 66  # the 11-inch form the program asks the printer to be set for
SHEET_LINES = 60  # lines the program prints on a sheet before the fill is dropped
MAX_LINE = 78
PAGE_WIDTH = 76  # header, rule and page number span this width
TEXT_WIDTH = 74  # filled paragraphs
TERM_COLUMN = 24  # where the text of a definition list starts, at most
HEADER_LEFT = "Folioframe mini-manual"
# Header, rule and an empty line above the body; an empty line and the page
# number below it.
BODY_LINES = SHEET_LINES - 5

# Pages that the program's own screens point users to.
PINNED_SECTIONS = {"Disk Space": 5}
# Sections that the program's screens name.
NAMED_SECTIONS = ["FFR Quick Start", "Disk Space", "If the Program Crashes"]
# Every dot command, option label, key setting and name a user must find.
REQUIRED_TEXTS = [
    ".V", ".A", ".V#", ".A#", ".W", ".HE", ".HD1", ".HD7", ".TL1", ".TL2", ".TL3", ".PL", ".NL",
    ".PN", ".SN", ".CW", ".DS", ".SD", ".LH", ".RH", ".SL", ".PR1", ".PR2", ".NP", ".CO", ".CH",
    ".TM", ".TT", ".WM", ".CM", "--times", "--timing", "--scene-lengths", "--subtitles", "--wpm",
    "--cpm", "--countdown", "--serve", "--watch", "--tokens", "--check", "-q",
    "FOLIOFRAME_LPT1", "FOLIOFRAME_LPT2", "FOLIOFRAME_LPT3", "/dev/lp0", "FOLIOFRAME_BLINK",
    "FOLIOFRAME_ESCDELAY", "FOLIOFRAME_MOUSE", "NO_COLOR", "SOURCE_DATE_EPOCH",
    "--two-column", "--prompter", "--scene-sort", "--start-scene", "--stop-scene", "--position",
    "--width", "--spacing", "--across-perfs", "--lines", "--group-pages", "--start-page",
    "--stop-page", "--copies", "--printer", "wsconvert", "FOLIOFRM.DOC",
    ".lft", ".rit", ".vue", ".asc", ".ran",
    "A. Print to", "B. Start printing at page", "C. Stop printing after page",
    "D. Number of copies", "E. Print pause between pages", "F. Printer port",
    "B. Start printing at scene", "C. Stop printing after scene", "D. Column position",
    "E. Column width (15-60 characters)", "F. Line spacing",
    "G. Print across perfs (skip page breaks)", "H. Number of copies",
    "I. Print pause between pages", "J. Printer port",
    "B. Print n lines of each scene: n =", "C. Print scene groups on separate pages",
    "D. Start printing at sort list page", "E. Stop printing after sort list page",
    "F. Number of copies", "G. Print pause between pages", "H. Printer port",
    "Number of copies", "Print pause between pages", "pRinter port",
]

ROOT = Path(__file__).resolve().parent
SOURCE = ROOT / "manual.txt"
OUTPUT = ROOT / "FOLIOFRM.DOC"


class ManualError(Exception):
    pass


class Page:
    def __init__(self, number, title, line_no):
        self.number = number
        self.title = title  # explicit running-header title, or None
        self.line_no = line_no
        self.items = []  # ("h1"|"h2"|"contents"|"block", payload, source line)


def parse(text):
    pages = []
    block = []
    block_line = 0
    block_gap = 0

    def end_block():
        nonlocal block
        if block:
            if not pages:
                raise ManualError(f"manual.txt:{block_line}: text before the first @@page")
            pages[-1].items.append(("block", (block, block_gap), block_line))
            block = []

    labels = {}
    sections = []  # (title, page number)
    empty_lines = 0  # since the last block
    for no, raw in enumerate(text.split("\n"), start=1):
        line = raw.rstrip()
        if line.startswith("@@"):
            end_block()
            word, _, arg = line[2:].partition(" ")
            arg = arg.strip()
            if word == "#":
                continue
            if word == "page":
                pages.append(Page(len(pages) + 1, arg or None, no))
                continue
            if not pages:
                raise ManualError(f"manual.txt:{no}: @@{word} before the first @@page")
            page = pages[-1]
            if word in ("h1", "h2"):
                if not arg:
                    raise ManualError(f"manual.txt:{no}: @@{word} needs a title")
                page.items.append((word, arg, no))
                if word == "h1":
                    sections.append((arg, page.number))
                    add_label(labels, arg, page.number, no)
            elif word == "label":
                add_label(labels, arg, page.number, no)
            elif word == "contents":
                page.items.append(("contents", None, no))
            else:
                raise ManualError(f"manual.txt:{no}: unknown directive @@{word}")
        elif line == "":
            end_block()
            empty_lines += 1
        else:
            if not block:
                block_line, block_gap = no, empty_lines
            empty_lines = 0
            block.append(line)
    end_block()
    return pages, labels, sections


def add_label(labels, name, page, no):
    if not name:
        raise ManualError(f"manual.txt:{no}: empty label")
    if name in labels:
        raise ManualError(f"manual.txt:{no}: label {name!r} defined twice")
    labels[name] = page


def substitute(line, labels, no):
    def page_of(match):
        name = match.group(1)
        if name not in labels:
            raise ManualError(f"manual.txt:{no}: unknown reference {{page:{name}}}")
        return str(labels[name])

    return re.sub(r"\{page:([^}]+)\}", page_of, line)


def words_of(text):
    # A blank next to another blank is not a break: message texts keep their
    # double blanks together.
    return [w for w in re.split(r"(?<! ) (?! )", text) if w != ""]


def fill(text, width, first_prefix, rest_prefix, no):
    lines = []
    prefix = first_prefix
    current = ""
    for word in words_of(text):
        if current and len(prefix) + len(current) + 1 + len(word) > width:
            lines.append(prefix + current)
            prefix = rest_prefix
            current = word
        else:
            current = current + " " + word if current else word
        if len(prefix) + len(current) > width:
            raise ManualError(f"manual.txt:{no}: {word!r} does not fit in {width} columns")
    if current:
        lines.append(prefix + current)
    return lines


def render_block(block, labels, no):
    block = [substitute(line, labels, no) for line in block]
    first = block[0]
    if first[0] == " ":
        return block
    if re.match(r"[0-9]\. ", first):
        # A numbered step: its lines are filled under the text, not the number.
        text = " ".join(line.strip() for line in block)
        return fill(text, TEXT_WIDTH, "", "   ", no)
    if first.startswith("- "):
        items = []
        for line in block:
            if line.startswith("- "):
                items.append(line[2:].strip())
            else:
                if not items:
                    raise ManualError(f"manual.txt:{no}: list text before its first item")
                items[-1] += " " + line.strip()
        out = []
        for item in items:
            out += fill(item, TEXT_WIDTH, "- ", "  ", no)
        return out
    if " :: " in first:
        entries = []
        for line in block:
            if " :: " in line:
                term, _, text = line.partition(" :: ")
                entries.append([term.strip(), text.strip()])
            else:
                entries[-1][1] += " " + line.strip()
        # A term too long for the column stands on a line of its own.
        column = min(max(len(term) for term, _ in entries) + 4, TERM_COLUMN)
        out = []
        for term, text in entries:
            if len(term) + 4 > column:
                out.append("  " + term)
                out += fill(text, TEXT_WIDTH, " " * column, " " * column, no)
            else:
                out += fill(text, TEXT_WIDTH, ("  " + term).ljust(column), " " * column, no)
        return out
    return fill(" ".join(line.strip() for line in block), TEXT_WIDTH, "", "", no)


def centre(text, width=PAGE_WIDTH):
    return " " * ((width - len(text)) // 2) + text


def layout(source_text):
    pages, labels, sections = parse(source_text)
    if len(pages) != PAGE_COUNT:
        raise ManualError(f"the manual has {len(pages)} pages; it must have {PAGE_COUNT}")
    for title, page in PINNED_SECTIONS.items():
        if labels.get(title) != page:
            raise ManualError(f"section {title!r} must begin on page {page} "
                              f"(the program's screens say so), not on {labels.get(title)}")
    for title in NAMED_SECTIONS:
        if title not in labels:
            raise ManualError(f"the program's screens name a section {title!r}; it is missing")

    out_pages = []
    section = None
    for page in pages:
        body = []
        first_h1 = None
        previous_verbatim = False
        for kind, payload, no in page.items:
            if kind in ("h1", "h2"):
                if body and body[-1] != "":
                    body.append("")
                body.append(payload)
                body.append(("=" if kind == "h1" else "-") * len(payload))
                if kind == "h1":
                    first_h1 = first_h1 or payload
                    section = payload
            elif kind == "contents":
                for title, number in sections:
                    dots = PAGE_WIDTH - 4 - len(title) - len(str(number)) - 2
                    if dots < 3:
                        raise ManualError(f"manual.txt:{no}: section {title!r} is too long for the contents")
                    body.append("  " + title + " " + "." * dots + " " + str(number))
                body.append("")
            else:
                block, empty_before = payload
                # Empty lines between two examples are kept as written.
                if previous_verbatim and block[0][0] == " ":
                    body += [""] * (empty_before - 1)
                body += render_block(block, labels, no)
                body.append("")
            previous_verbatim = kind == "block" and payload[0][0][0] == " "
        while body and body[-1] == "":
            body.pop()
        while body and body[0] == "":
            body.pop(0)
        if len(body) > BODY_LINES:
            raise ManualError(f"page {page.number} (manual.txt:{page.line_no}) has {len(body)} "
                              f"lines of text; at most {BODY_LINES} fit")
        title = page.title or first_h1 or section or ""
        gap = PAGE_WIDTH - len(HEADER_LEFT) - len(title)
        if gap < 2:
            raise ManualError(f"page {page.number}: running header {title!r} is too long")
        lines = [HEADER_LEFT + " " * gap + title, "-" * PAGE_WIDTH, ""]
        lines += body
        lines += [""] * (SHEET_LINES - 1 - len(lines))
        lines.append(centre(f"- {page.number} -"))
        lines += [""] * (PAGE_LENGTH - len(lines))
        out_pages.append(lines)
    for number, lines in enumerate(out_pages, start=1):
        for row, line in enumerate(lines, start=1):
            bad = [c for c in line if not " " <= c <= "~"]
            if bad:
                raise ManualError(f"page {number}, line {row}: {bad[0]!r} is not printable ASCII")
    return "".join(line + "\r\n" for lines in out_pages for line in lines).encode("ascii")


def check_layout(data):
    """The rules the finished file must meet, whatever made it."""
    problems = []
    if b"\t" in data or b"\f" in data:
        problems.append("the file holds a tab or a form feed")
    if not data.endswith(b"\r\n"):
        problems.append("the file does not end with CR LF")
    lines = data.split(b"\r\n")[:-1]
    for no, line in enumerate(lines, start=1):
        page, row = (no - 1) // PAGE_LENGTH + 1, (no - 1) % PAGE_LENGTH + 1
        where = f"page {page}, line {row}"
        if any(b < 32 or b > 126 for b in line):
            problems.append(f"{where}: a byte outside 32-126 (or a lone CR or LF)")
        if len(line) > MAX_LINE:
            problems.append(f"{where}: {len(line)} characters, at most {MAX_LINE}")
        if line != line.rstrip(b" "):
            problems.append(f"{where}: trailing blanks")
        if row == 1 and not line.strip():
            problems.append(f"{where}: a page must begin with a line of text")
        if row > SHEET_LINES and line:
            problems.append(f"{where}: text after line {SHEET_LINES} of a page")
    if len(lines) != PAGE_COUNT * PAGE_LENGTH:
        problems.append(f"{len(lines)} lines; {PAGE_COUNT} pages of {PAGE_LENGTH} lines are "
                        f"{PAGE_COUNT * PAGE_LENGTH}")
    for page in range(PAGE_COUNT):
        row = page * PAGE_LENGTH + SHEET_LINES - 1
        footer = lines[row] if row < len(lines) else b""
        if footer.strip() != f"- {page + 1} -".encode():
            problems.append(f"page {page + 1}: line {SHEET_LINES} is not its page number")
    text = data.decode("ascii", errors="replace")
    for required in REQUIRED_TEXTS:
        if required not in text:
            problems.append(f"the manual never mentions {required!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description="Lay out and check the Folioframe mini-manual.")
    parser.add_argument("--check", action="store_true",
                        help="check that FOLIOFRM.DOC matches its source and the layout rules")
    parser.add_argument("--source", type=Path, default=SOURCE)
    parser.add_argument("--output", type=Path, default=OUTPUT)
    args = parser.parse_args()
    try:
        data = layout(args.source.read_text(encoding="ascii"))
    except (ManualError, UnicodeDecodeError) as error:
        print(f"make_manual: {error}", file=sys.stderr)
        return 1
    problems = check_layout(data)
    if args.check:
        try:
            on_disk = args.output.read_bytes()
        except OSError as error:
            print(f"make_manual: {error}", file=sys.stderr)
            return 1
        if on_disk != data:
            problems += check_layout(on_disk)
            problems.append(f"{args.output.name} is not what {args.source.name} gives; "
                            f"run python3 docs/make_manual.py")
    for problem in problems:
        print(f"make_manual: {problem}", file=sys.stderr)
    if problems:
        return 1
    if not args.check:
        args.output.write_bytes(data)
        print(f"make_manual: wrote {args.output} ({PAGE_COUNT} pages)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
