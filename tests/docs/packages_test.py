#!/usr/bin/env python3
"""The README names exactly the Debian packages the scripts install: the
lists of tools.sh, which run.sh and test.sh install and nothing else."""

import re
import subprocess
import sys
import unittest
from pathlib import Path

ROOT = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
LISTS = ("FF_BUILD_PACKAGES", "FF_TEST_PACKAGES")


def tools_list(name):
    script = f'. ./tools.sh; printf "%s\\n" "${{{name}[@]}}"'
    out = subprocess.run(["bash", "-c", script], cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return out.split()


def readme_list(lead):
    """The names in the indented block that follows the line starting with `lead`."""
    lines = (ROOT / "README.md").read_text().split("\n")
    starts = [i for i, line in enumerate(lines) if line.startswith(lead)]
    if len(starts) != 1:
        raise AssertionError(f"README: {len(starts)} lines start with {lead!r}")
    names = []
    i = starts[0] + 1
    while i < len(lines) and lines[i] == "":
        i += 1
    while i < len(lines) and lines[i].startswith("    "):
        names += lines[i].split()
        i += 1
    return names


def installed_by(script):
    """The arguments of the script's ff_require_packages lines."""
    calls = re.findall(r"^ff_require_packages (.*)$", (ROOT / script).read_text(), re.M)
    return " ".join(calls)


class PackageLists(unittest.TestCase):
    def test_the_readme_names_what_tools_sh_lists(self):
        self.assertEqual(readme_list("The Debian packages the build needs"), tools_list("FF_BUILD_PACKAGES"))
        self.assertEqual(readme_list("and those the tests need besides"), tools_list("FF_TEST_PACKAGES"))

    def test_the_scripts_install_the_lists_and_nothing_else(self):
        self.assertEqual(installed_by("run.sh"), '"${FF_BUILD_PACKAGES[@]}"')
        self.assertEqual(installed_by("test.sh"), '"${FF_BUILD_PACKAGES[@]}" "${FF_TEST_PACKAGES[@]}"')

    def test_a_name_is_listed_once(self):
        names = tools_list("FF_BUILD_PACKAGES") + tools_list("FF_TEST_PACKAGES")
        self.assertEqual(len(names), len(set(names)), names)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
