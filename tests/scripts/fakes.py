"""What the tests of the scripts in scripts/ and of ./run share: a folder of
commands that a script finds on PATH (real ones linked in, stand-ins written by
the test), copies of some of the checkout's files, and the command line every
test takes (--root names the checkout whose scripts are tested)."""

from __future__ import annotations

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest
from collections.abc import Iterator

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


class Process:
    """What /proc shows of another running process."""

    def __init__(self, pid: int, environ: list[bytes], command: str):
        self.pid = pid
        self.environ = environ
        self.command = command


def other_processes() -> Iterator[Process]:
    """Every process but this one, with its environment and command line; one
    that ends while it is read (or is a zombie) is passed over."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        yield Process(int(entry), environ, command)


def kill_listed(lines: list[str]) -> None:
    """SIGKILL to each process of a list whose lines start with its pid."""
    for line in lines:
        try:
            os.kill(int(line.split()[0]), signal.SIGKILL)
        except OSError:
            pass


def wait_or_kill(proc: subprocess.Popen, seconds: float) -> int | None:
    """`proc`'s exit status once it ends within `seconds`; otherwise its whole
    process group is killed and None returned."""
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        return None


def wait_for(condition, seconds: float, what: str, proc: subprocess.Popen | None = None,
             who: str = "the script") -> None:
    """Polls `condition` until it holds; fails when `seconds` pass first, or
    when `proc` (what `who` names) ends before."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        if proc is not None and proc.poll() is not None:
            raise AssertionError(f"{who} ended (status {proc.returncode}) before {what}")
        time.sleep(0.05)
    raise AssertionError(f"{what} did not happen within {seconds} s")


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
