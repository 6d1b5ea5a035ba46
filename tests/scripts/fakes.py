"""What the tests of the scripts in scripts/ and of ./run share: a folder of
commands that a script finds on PATH (real ones linked in, stand-ins written by
the test), copies of some of the checkout's files, and the command line every
test takes (--root names the checkout whose scripts are tested)."""

from __future__ import annotations

import argparse
import os
import shutil
import sys
import unittest

CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def write_executable(path: str, text: str) -> None:
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    os.chmod(path, 0o755)


def command_folder(folder: str, real: list[str], fakes: dict[str, str]) -> str:
    """A folder to make a script's whole PATH: the real commands named in `real`
    linked in, and the fakes written from their texts. A command in neither is
    not found, as on a machine without it."""
    os.makedirs(folder, exist_ok=True)
    for name in real:
        path = shutil.which(name)
        if path is None:
            raise unittest.SkipTest(f"{name} is not installed; this test runs the real one")
        os.symlink(os.path.realpath(path), os.path.join(folder, name))
    for name, text in fakes.items():
        write_executable(os.path.join(folder, name), text)
    return folder


def copy_files(root: str, tree: str, paths: list[str]) -> None:
    """Copies the checkout's files named by `paths` (relative) into `tree`, modes kept."""
    for path in paths:
        target = os.path.join(tree, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(root, path), target)


def main(doc: str) -> None:
    """Parses --root (the checkout whose scripts are tested; by default the
    one this file is in) into fakes.ROOT, then runs the tests in __main__."""
    global ROOT
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--root", default=CHECKOUT, help="the checkout whose scripts are tested (default: %(default)s)")
    args, rest = parser.parse_known_args()
    ROOT = os.path.abspath(args.root)
    unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)


ROOT = CHECKOUT
