#!/usr/bin/env python3
"""The interactive program and the batch mode meet only in the output room.

- No file of the screens or of the interactive program (the shell's files
  that are not the batch mode's, main.cpp apart) includes a header of the
  batch mode (shell/batch*.h): the interactive program reaches its outputs
  through output/, as the batch mode does.
- Nothing but output/ (and the PDF folder itself) includes the loader of the
  PDF drawing module (pdf/pdf_module.h): whether a PDF can be drawn, and the
  drawing of one, are the output room's to decide.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')
BATCH_HEADER = re.compile(r"shell/batch[^/]*\.h$")
PDF_LOADER = "pdf/pdf_module.h"
# Folders whose files may include the PDF loader: the room, the PDF module,
# and what tests and measures them.
LOADER_FOLDERS = {"output", "pdf", "tests", "bench"}


def sources(folder):
    return sorted(p for p in (ROOT / folder).rglob("*") if p.suffix in (".cpp", ".h"))


def includes(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def batch_stems():
    """The stems of the batch mode's files: the sources of the shell's batch library."""
    text = re.sub(r"#[^\n]*", "", (ROOT / "shell" / "CMakeLists.txt").read_text())
    match = re.search(r"add_library\(\s*ff_shell\s+STATIC([^)]*)\)", text)
    if not match:
        return None
    return {pathlib.Path(word).stem for word in match.group(1).split() if word.endswith(".cpp")}


def main():
    problems = []
    stems = batch_stems()
    if not stems:
        print("no batch library (ff_shell) found in shell/CMakeLists.txt")
        return 1
    interactive = [p for p in sources("shell") if p.stem not in stems and p.stem != "main"]
    if not interactive:
        problems.append("no interactive files found in shell/")
    for path in sources("screens") + interactive:
        for number, header in includes(path):
            if BATCH_HEADER.search(header):
                problems.append(f"{path.relative_to(ROOT)}:{number}: the interactive program includes "
                                f"the batch mode's {header}")
    for path in sorted(p for p in ROOT.rglob("*") if p.suffix in (".cpp", ".h")):
        rel = path.relative_to(ROOT)
        if rel.parts[0] in LOADER_FOLDERS or rel.parts[0].startswith("build"):
            continue
        for number, header in includes(path):
            if header == PDF_LOADER:
                problems.append(f"{rel}:{number}: includes the PDF module's loader {PDF_LOADER}; "
                                f"only output/ may")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
