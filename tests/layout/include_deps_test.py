#!/usr/bin/env python3
"""Every #include of another subsystem's header is backed by a CMake link.

A file in one subsystem folder (formatter/, screens/, ...) that includes a
header of another folder needs that folder's library among the libraries its
own folder's targets link, directly or through another library. Otherwise the
build works only while some other target happens to bring the library in.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
# The subsystems: the folders the top CMakeLists adds, but for the manual.
FOLDERS = [name for name in re.findall(r"^add_subdirectory\((\w+)", (ROOT / "CMakeLists.txt").read_text(), re.M)
           if name not in ("docs", "tests", "bench")]
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}


def commands(text, name):
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(name + r"\s*\(([^)]*)\)", text):
        yield match.group(1).split()


def main():
    folder_of = {}  # target -> folder
    links = {}  # target -> linked targets
    for folder in FOLDERS:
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

    problems = [] if len(FOLDERS) > 5 else [f"too few subsystems found: {FOLDERS}"]
    for folder in FOLDERS:
        seen = set()
        for target, home in folder_of.items():
            if home == folder:
                reach(target, seen)
        allowed = {folder_of[t] for t in seen if t in folder_of}
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = re.match(r'\s*#\s*include\s*"([a-z_]+)/', line)
                if match and match.group(1) in FOLDERS and match.group(1) not in allowed:
                    problems.append(f"{path.relative_to(ROOT)}:{number}: includes {match.group(1)}/ "
                                    f"but no target of {folder}/ links its library")
    for problem in problems:
        print(problem)
    if not folder_of:
        print("no targets found")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
