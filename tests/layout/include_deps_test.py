#!/usr/bin/env python3
"""The source tree's layout: includes between subsystems follow the rules.

Every #include of another subsystem's header is backed by a CMake link: a file
in one subsystem folder (formatter/, screens/, platform/text/, ...) that
includes a header of another folder needs that folder's library among the
libraries its own folder's targets link, directly or through another library.
Otherwise the build works only while some other target happens to bring the
library in.

Beyond the links, some folders may not reach others at all (FORBIDDEN): the
text room stands on nothing else, the formatter never touches the screen, and
the PDF writer, which the drawing module carries a copy of, takes nothing of
the program but platform text and system (ONLY); the terminal leaves the work
files to the exit chain.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}
# folder (or file) -> folders (or single headers) it may not include.
FORBIDDEN = {
    "platform/text": ["platform/terminal", "platform/system"],
    # The terminal's ways out reach the work files through the exit chain.
    "platform/terminal": ["platform/system/temp_files.h"],
    "formatter": ["platform/terminal", "toolkit", "screens"],
}
# file -> the only folders it may include from: the PDF writer and the
# document it draws, which the drawing module carries a copy of.
ONLY = {
    "pdf/pdf_writer": ["pdf", "platform/text", "platform/system"],
    "pdf/pdf_document.h": ["pdf", "platform/text", "platform/system"],
}
INCLUDE = re.compile(r'\s*#\s*include\s*"((?:[a-z_]+/)+)([^"/]+)"')


def strip_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def commands(text, name):
    for match in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", strip_comments(text)):
        yield match.group(1).split()


def subsystems(folder):
    """The folders under `folder` the CMake files add, but for the manual and
    the tests, the folder itself first where it has a CMakeLists."""
    text = (ROOT / folder / "CMakeLists.txt").read_text() if folder else (ROOT / "CMakeLists.txt").read_text()
    found = [folder] if folder else []
    for words in commands(text, "add_subdirectory"):
        name = words[0]
        if name in ("docs", "tests", "bench"):
            continue
        found += subsystems(f"{folder}/{name}" if folder else name)
    return found


def owner(path, folders):
    """The deepest folder that holds `path` (a path relative to the root)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(folders):
    folder_of = {}  # target -> folder
    links = {}  # target -> linked targets
    for folder in folders:
        text = (ROOT / folder / "CMakeLists.txt").read_text()
        for kind in ("add_library", "add_executable"):
            for words in commands(text, kind):
                folder_of[words[0]] = folder
                links.setdefault(words[0], set())
        for words in commands(text, "target_link_libraries"):
            links.setdefault(words[0], set()).update(w for w in words[1:] if w not in KEYWORDS)

    def reach(target, seen):
        if target in seen:
            return
        seen.add(target)
        for other in links.get(target, ()):
            reach(other, seen)

    problems = [] if len(folders) > 5 else [f"too few subsystems found: {folders}"]
    if not folder_of:
        problems.append("no targets found")
    for folder in folders:
        seen = set()
        for target, home in folder_of.items():
            if home == folder:
                reach(target, seen)
        allowed = {folder_of[t] for t in seen if t in folder_of}
        for path in sorted((ROOT / folder).rglob("*")):
            relative = path.relative_to(ROOT).as_posix()
            if path.suffix not in (".cpp", ".h") or owner(relative, folders) != folder:
                continue
            forbidden = [f for key, banned in FORBIDDEN.items()
                         if relative == key or relative.startswith(key + "/") or relative.startswith(key + ".")
                         for f in banned]
            only = [f for key, kept in ONLY.items()
                    if relative == key or relative.startswith(key + ".") for f in kept]
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = owner(match.group(1).rstrip("/"), folders)
                if only and target is not None and target not in only:
                    problems.append(f"{relative}:{number}: includes {target}/; it may use only {', '.join(only)}")
                    continue
                if target is None or target == folder:
                    continue
                if target in forbidden or match.group(1) + match.group(2) in forbidden:
                    problems.append(f"{relative}:{number}: includes {match.group(1) + match.group(2)}, which {folder}/ may not use")
                elif target not in allowed:
                    problems.append(f"{relative}:{number}: includes {target}/ "
                                    f"but no target of {folder}/ links its library")
    return problems


def main():
    problems = check(subsystems(""))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
