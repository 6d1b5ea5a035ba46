"""scripts/debian13.sh on every way out, run as root on a small tree that a fake
debootstrap (DEBIAN13_DEBOOTSTRAP) copies together from this machine's bash,
env, sleep and setsid with their libraries: no network, nothing installed.

Each run is stopped in one of its steps (making the tree, copying the project,
installing the packages, a command in the tree that leaves a child of its own
behind), by SIGTERM to the script and by SIGINT to its process group as Ctrl+C
sends it; the script must end within a few seconds and leave nothing mounted
under the tree, no process in it or started by it, and neither the tree nor its
logs. The tree named relatively, with a trailing slash, through a symbolic
link or by a path that mountinfo escapes (a space, tab or backslash before a
digit), with a file system someone else mounted in it, must be unmounted before
the tree is removed, never emptied by the removal. A tree inside the project is
refused. A tracked file missing from the disk is named and the copy goes on.
The Debian 13 and the Windows stages (scripts/windows.sh, on the same
scripts/debian-tree.sh) make their release's tree and run every one of their
steps there, even after one failed, naming the ones that failed.

Usage: test_debian13.py [--script PATH] [unittest options]
Skips (exit status 77) when not root or when this machine cannot mount, chroot
or make namespaces.
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

from fakes import kill_listed, other_processes, wait_for, wait_or_kill, write_executable

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE_DIR, "scripts", "debian13.sh")
SKIP = 77

# How long the script may take to end once signalled; it ends in well under a
# second on an idle machine.
STOP_SECONDS = 10
# How long a step may take to be reached.
READY_SECONDS = 30

# Called with debootstrap's arguments (... SUITE TARGET MIRROR): copies the
# small tree, then, with FAKE_FAIL set, fails; with FAKE_HANG set, starts a
# child that leaves its session and waits on another, as a debootstrap stopped
# half-way would still be busy.
FAKE_DEBOOTSTRAP = """#!/bin/bash
set -eu
target=${@: -2:1}
echo "$@" >"$FAKE_MARKS/debootstrap-arguments"
cp -a "$FAKE_TEMPLATE/." "$target/"
touch "$FAKE_MARKS/made"
if [ -n "${FAKE_FAIL:-}" ]; then
  echo "fake debootstrap: failing as asked" >&2
  exit 1
fi
if [ -n "${FAKE_HANG:-}" ]; then
  setsid -f sleep 600
  sleep 600 &
  touch "$FAKE_MARKS/hanging"
  wait
fi
"""

# Put first on PATH for the copy: tar that takes its time to start.
SLOW_TAR = """#!/bin/bash
touch "$FAKE_MARKS/copying"
sleep 600
exec "$REAL_TAR" "$@"
"""

# Stands in for the project's scripts/deps.sh: the script must not ask for
# packages when given a fake debootstrap and no setup command.
DEPS_STUB = """#!/bin/sh
echo "scripts/deps.sh $* ran, but nothing may be installed in this test" >&2
exit 1
"""


def decode_mount_path(field: str) -> str:
    """A path as /proc/self/mountinfo writes it, with \\040 for a space."""
    return re.sub(r"\\([0-7]{3})", lambda m: chr(int(m.group(1), 8)), field)


def mounts_under(path: str) -> list[str]:
    with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as f:
        points = [decode_mount_path(line.split()[4]) for line in f]
    return [p for p in points if p == path or p.startswith(path + "/")]


def inside(link: str, path: str) -> bool:
    link = link.removesuffix(" (deleted)")
    return link == path or link.startswith(path + "/")


def identity(path: str) -> tuple[int, int] | None:
    try:
        st = os.stat(path)
    except OSError:
        return None
    return (st.st_dev, st.st_ino)


def processes_of(tree: str, mark: str | None = None, tree_identity: tuple[int, int] | None = None) -> list[str]:
    """Processes whose root or working folder is in the tree, or that carry the
    run's mark in their environment (what the fake debootstrap and tar start).
    The root of a process in a mount namespace of its own may show as a path
    this process cannot reach (when this test itself runs in a chroot), so it is
    also compared by device and inode with the tree's, taken while it was there."""
    tree_identity = tree_identity or identity(tree)
    found = []
    for process in other_processes():
        try:
            links = [os.readlink(f"/proc/{process.pid}/{name}") for name in ("root", "cwd")]
        except OSError:
            continue  # ended meanwhile
        root = identity(f"/proc/{process.pid}/root")
        if (any(inside(link, tree) for link in links) or (tree_identity is not None and root == tree_identity)
                or (mark is not None and mark.encode() in process.environ)):
            found.append(f"{process.pid} ({process.command}; root {links[0]}, in {links[1]})")
    return found


def binaries_and_libraries(names: list[str]) -> list[str]:
    """The programs' paths and every library (and the loader) ldd lists for them."""
    files = []
    for name in names:
        program = shutil.which(name)
        if program is None:
            raise RuntimeError(f"{name} is not installed")
        files.append(program)
        listing = subprocess.run(["ldd", program], capture_output=True, text=True, check=False).stdout
        files += re.findall(r"(/\S+) \(0x", listing)
    return sorted(set(files))


def make_template(template: str) -> None:
    """A tree in which chroot can run env, bash, sleep and setsid."""
    for path in binaries_and_libraries(["bash", "env", "sleep", "setsid"]):
        copy = template + path
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy2(os.path.realpath(path), copy)
    # The script runs its commands as /bin/bash through env's PATH.
    for folder in ("bin", "usr/bin"):
        os.makedirs(os.path.join(template, folder), exist_ok=True)
        for name in ("bash", "env", "sleep", "setsid"):
            target = os.path.join(template, folder, name)
            if not os.path.exists(target):
                shutil.copy2(shutil.which(name), target)


def scrub(tree: str, mark: str, tree_identity: tuple[int, int] | None) -> None:
    """After a failed run: what the script should have done, so that the next
    case starts clean."""
    kill_listed(processes_of(tree, mark, tree_identity))
    time.sleep(0.2)
    for point in sorted(mounts_under(tree), reverse=True):
        subprocess.run(["umount", "-l", point], check=False, stderr=subprocess.DEVNULL)
    subprocess.run(["rm", "-rf", "--one-file-system", tree], check=False)


def skip_reason() -> str | None:
    if os.geteuid() != 0:
        return "needs root (it mounts and chroots as scripts/debian13.sh does)"
    for tool in ("unshare", "chroot", "mount", "umount", "git", "ldd", "tar", "setsid"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed"
    with tempfile.TemporaryDirectory() as probe:
        mounted = subprocess.run(["mount", "-t", "tmpfs", "probe", probe], capture_output=True, text=True)
        if mounted.returncode != 0:
            return f"this machine cannot mount here: {mounted.stderr.strip()}"
        subprocess.run(["umount", probe], check=False)
        os.mkdir(os.path.join(probe, "proc"))
        namespaces = subprocess.run(
            ["unshare", "--pid", "--fork", "--kill-child", f"--mount-proc={probe}/proc", "true"],
            capture_output=True, text=True)
        if namespaces.returncode != 0:
            return f"this machine cannot make PID and mount namespaces: {namespaces.stderr.strip()}"
    return None


class Debian13Script(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.realpath(tempfile.mkdtemp(prefix="debian13-script-test."))
        cls.template = os.path.join(cls.work, "template")
        make_template(cls.template)
        cls.fake_debootstrap = os.path.join(cls.work, "fake-debootstrap")
        write_executable(cls.fake_debootstrap, FAKE_DEBOOTSTRAP)
        cls.slow_bin = os.path.join(cls.work, "slow-bin")
        os.mkdir(cls.slow_bin)
        write_executable(os.path.join(cls.slow_bin, "tar"), SLOW_TAR)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", "--one-file-system", cls.work], check=False)

    def setUp(self):
        self.case = tempfile.mkdtemp(dir=self.work)
        self.marks = os.path.join(self.case, "marks")
        os.mkdir(self.marks)
        self.mark = f"DEBIAN13_TEST_RUN={uuid.uuid4().hex}"
        self.project = self.make_project(["a-first", "m-middle", "zz-last"])
        # The tree's device and inode, once a case has seen it made.
        self.tree_identity = None

    def make_project(self, files: list[str]) -> str:
        """A git checkout with the script under test, its deps.sh stand-in and
        the named files, all tracked."""
        project = os.path.join(self.case, "project")
        os.makedirs(os.path.join(project, "scripts"))
        shutil.copy2(SCRIPT, os.path.join(project, "scripts", "debian13.sh"))
        # What it runs: the script every Debian tree is made, used and removed by.
        for name in ("debian-tree.sh", "windows.sh"):
            shutil.copy2(os.path.join(os.path.dirname(SCRIPT), name), os.path.join(project, "scripts", name))
        write_executable(os.path.join(project, "scripts", "deps.sh"), DEPS_STUB)
        for name in files:
            with open(os.path.join(project, name), "w", encoding="utf-8") as f:
                f.write(name + "\n")
        subprocess.run(["git", "init", "-q", project], check=True)
        subprocess.run(["git", "-C", project, "add", "."], check=True)
        return project

    def start(self, tree_spelling: str, command: list[str], cwd: str | None = None,
              setup: str = "", script: str = "debian13.sh", settings: str = "DEBIAN13",
              **extra: str) -> subprocess.Popen:
        env = dict(os.environ)
        env.update({f"{settings}_DIR": tree_spelling, f"{settings}_DEBOOTSTRAP": self.fake_debootstrap,
                    f"{settings}_MIRROR": "http://deb.invalid/debian", f"{settings}_SETUP": setup},
                   FAKE_TEMPLATE=self.template, FAKE_MARKS=self.marks, REAL_TAR=shutil.which("tar"))
        env.update(extra)
        name, value = self.mark.split("=")
        env[name] = value
        self.output = os.path.join(self.case, "output")
        with open(self.output, "wb") as out:
            return subprocess.Popen([os.path.join(self.project, "scripts", script), *command],
                                    cwd=cwd or self.case, env=env, stdout=out, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, start_new_session=True)

    def read_output(self) -> str:
        with open(self.output, encoding="utf-8", errors="replace") as f:
            return f.read()

    def finish(self, proc: subprocess.Popen, seconds: float) -> int:
        status = wait_or_kill(proc, seconds)
        if status is None:
            self.fail(f"the script had not ended {seconds} s after it was stopped; its output:\n"
                      + self.read_output())
        return status

    def assert_nothing_left(self, tree: str) -> None:
        """Nothing mounted under the tree, nothing running in it or started by the
        run (allowing the kernel a moment to finish ending a namespace), and
        neither the tree nor its logs on disk."""
        try:
            self.assertEqual(mounts_under(tree), [], "still mounted under the tree")
            deadline = time.monotonic() + 2
            while processes_of(tree, self.mark, self.tree_identity) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(processes_of(tree, self.mark, self.tree_identity), [],
                             "still running after the script ended")
            for path in (tree, tree + ".debootstrap.log", tree + ".packages.log"):
                self.assertFalse(os.path.lexists(path), f"{path} is left on disk")
        except AssertionError as e:
            raise AssertionError(f"{e}\nthe script's output:\n{self.read_output()}") from None

    def tidy(self, proc: subprocess.Popen, tree: str) -> None:
        """Whatever the outcome, the next case starts clean."""
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        scrub(tree, self.mark, self.tree_identity)
        self.tree_identity = None

    def in_tree(self, tree: str, names: tuple[str, ...], count: int = 1):
        """A condition: `count` processes named one of `names` run in the tree."""
        def condition():
            running = 0
            for line in processes_of(tree):
                pid = line.split()[0]
                try:
                    with open(f"/proc/{pid}/comm", encoding="utf-8") as f:
                        running += f.read().strip() in names
                except OSError:
                    pass
            return running >= count
        return condition

    def test_stopped_in_each_step(self):
        tree = os.path.join(self.case, "d13")
        marks = self.marks
        # step: (what the script says it was doing, what the run is given, when it is in the step)
        steps = {
            "making the tree": (
                "making the Debian 13 system", dict(FAKE_HANG="1"), ["true"],
                lambda: os.path.exists(os.path.join(marks, "hanging"))),
            "copying the project": (
                "copying the project", dict(PATH=f"{self.slow_bin}:{os.environ['PATH']}"), ["true"],
                lambda: os.path.exists(os.path.join(marks, "copying"))),
            "installing the packages": (
                "installing the packages", dict(setup="sleep 600"), ["true"],
                self.in_tree(tree, ("sleep",))),
            "running a command that leaves a child": (
                "running bash", {}, ["bash", "-c", "setsid -f sleep 600; exec sleep 601"],
                self.in_tree(tree, ("sleep",), count=2)),
        }
        for step, (said, extra, command, ready) in steps.items():
            for signal_name, status in (("SIGTERM", 143), ("SIGINT", 130)):
                with self.subTest(step=step, signal=signal_name):
                    for mark in os.listdir(marks):
                        os.remove(os.path.join(marks, mark))
                    proc = self.start(tree, command, **extra)
                    try:
                        wait_for(ready, READY_SECONDS, f"reaching the step {step!r}", proc)
                        self.tree_identity = identity(tree)
                        if signal_name == "SIGTERM":
                            proc.send_signal(signal.SIGTERM)
                        else:
                            os.killpg(proc.pid, signal.SIGINT)  # as Ctrl+C does
                        stopped = time.monotonic()
                        returned = self.finish(proc, STOP_SECONDS)
                        took = time.monotonic() - stopped
                        self.assert_nothing_left(tree)
                        output = self.read_output()
                        self.assertIn(f"stopped by {signal_name} while {said}", output)
                        self.assertEqual(returned, status, output)
                        self.assertLess(took, STOP_SECONDS / 2, f"the script took {took:.1f} s to end")
                    finally:
                        self.tidy(proc, tree)

    def test_any_spelling_of_the_tree_with_a_mount_left_in_it(self):
        """A file system mounted in the tree by someone else (as debootstrap killed
        half-way leaves /proc) is unmounted before the tree goes, not emptied."""
        base = os.path.join(self.case, "base")
        os.mkdir(base)
        os.symlink(base, os.path.join(self.case, "link"))
        spellings = {
            "relative": ("base/d13", self.case),
            "trailing slash": (os.path.join(base, "d13") + "/", "/"),
            "through a symbolic link": (os.path.join(self.case, "link", "d13"), "/"),
        }
        # The file system, seen from outside the tree too, with a file in it.
        outside = os.path.join(self.case, "outside")
        os.mkdir(outside)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "left", outside], check=True)
        try:
            for name, (spelling, cwd) in spellings.items():
                with self.subTest(spelling=name):
                    tree = os.path.join(base, "d13")
                    sentinel = os.path.join(outside, "sentinel")
                    with open(sentinel, "w", encoding="utf-8") as f:
                        f.write("kept\n")
                    proc = self.start(spelling, ["bash", "-c", "while [ ! -e /go ]; do sleep 0.1; done"], cwd=cwd)
                    try:
                        wait_for(self.in_tree(tree, ("bash", "sleep")), READY_SECONDS, "the command starting", proc)
                        self.tree_identity = identity(tree)
                        left = os.path.join(tree, "left")
                        os.mkdir(left)
                        subprocess.run(["mount", "--bind", outside, left], check=True)
                        open(os.path.join(tree, "go"), "w").close()
                        returned = self.finish(proc, STOP_SECONDS)
                        self.assertTrue(os.path.exists(sentinel),
                                        "removing the tree deleted the files of a file system mounted in it; "
                                        "the script's output:\n" + self.read_output())
                        self.assert_nothing_left(tree)
                        self.assertEqual(returned, 0, self.read_output())
                    finally:
                        self.tidy(proc, tree)
        finally:
            subprocess.run(["umount", outside], check=False)

    def test_a_tree_path_that_mountinfo_escapes(self):
        """mountinfo writes a space, tab or backslash as three octal digits
        (\\040, \\011, \\134); a digit after one is a digit of the path. Every
        mount the script made, and one someone else made of a folder on the
        tree's own file system (which rm --one-file-system would walk into), is
        undone before the tree is removed. The copy reaches such a tree too."""
        names = {
            "a space before a digit": "Debian 13",
            "a tab before a digit": "tab\t7",
            "a backslash before digits": "back\\134slash",
        }
        for what, name in names.items():
            with self.subTest(path=what):
                tree = os.path.join(self.case, name)
                outside = os.path.join(self.case, "outside")
                os.makedirs(outside, exist_ok=True)
                sentinel = os.path.join(outside, "sentinel")
                with open(sentinel, "w", encoding="utf-8") as f:
                    f.write("kept\n")
                command = "[ -e scripts/debian13.sh ] || exit 9; while [ ! -e /go ]; do sleep 0.1; done"
                proc = self.start(tree, ["bash", "-c", command])
                try:
                    try:
                        wait_for(self.in_tree(tree, ("bash", "sleep")), READY_SECONDS, "the command starting", proc)
                    except AssertionError as e:
                        raise AssertionError(f"{e}; the script's output:\n{self.read_output()}") from None
                    self.tree_identity = identity(tree)
                    # The tree itself, /sys, /dev, /dev/pts, /dev/shm, /tmp, /run.
                    self.assertGreaterEqual(len(mounts_under(tree)), 7, "the script mounted less than it does")
                    left = os.path.join(tree, "left")
                    os.mkdir(left)
                    subprocess.run(["mount", "--bind", outside, left], check=True)
                    open(os.path.join(tree, "go"), "w").close()
                    returned = self.finish(proc, STOP_SECONDS)
                    output = self.read_output()
                    self.assertTrue(os.path.exists(sentinel),
                                    "removing the tree deleted the files of a folder mounted in it; "
                                    "the script's output:\n" + output)
                    self.assert_nothing_left(tree)
                    self.assertNotIn("error:", output)
                    self.assertEqual(returned, 0, output)
                finally:
                    self.tidy(proc, tree)

    def test_a_failing_step_says_so_and_leaves_nothing(self):
        tree = os.path.join(self.case, "d13")
        # step: (what the run is given, the status, what the output must say)
        failures = {
            "making the tree": (dict(FAKE_FAIL="1"), ["true"], 1,
                                ["fake debootstrap: failing as asked", "debootstrap could not make"]),
            "installing the packages": (dict(setup="echo 'no such package' >&2; exit 100"), ["true"], 1,
                                        ["\nno such package\n", "the packages could not be installed"]),
            "the command": ({}, ["bash", "-c", "exit 3"], 3, ["bash -c exit 3 took"]),
        }
        for step, (extra, command, status, said) in failures.items():
            with self.subTest(step=step):
                proc = self.start(tree, command, **extra)
                try:
                    returned = self.finish(proc, READY_SECONDS)
                    self.assert_nothing_left(tree)
                    output = self.read_output()
                    self.assertEqual(returned, status, output)
                    for words in said:
                        self.assertIn(words, output)
                finally:
                    self.tidy(proc, tree)

    def write_steps(self, steps: dict[str, int]) -> None:
        """Stand-ins for the stage's steps in the project: each notes its
        arguments and ends with the status given."""
        for path, status in steps.items():
            target = os.path.join(self.project, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            write_executable(target, f'#!/bin/bash\necho "step {path} ran with ($*)"\nexit {status}\n')
        subprocess.run(["git", "-C", self.project, "add", "."], check=True)

    def test_every_step_runs_and_a_failure_is_named(self):
        """Without a command, a stage runs its steps in turn in the tree, every one
        even after a failure, and its last line names the steps that failed."""
        # script, its settings, what debootstrap is to make, its steps: (path, arguments)
        stages = {
            "Debian 13": ("debian13.sh", "DEBIAN13", {}, "trixie",
                          [("scripts/format.sh", ""), ("test", ""), ("scripts/package.sh", "")]),
            "Windows": ("windows.sh", "WINDOWS", {}, "trixie",
                        [("scripts/build.sh", "windows-tests"), ("scripts/windows-test.sh", ""),
                         ("scripts/package.sh", "windows"), ("scripts/windows-e2e.sh", "")]),
            "Windows on Debian 12": ("windows.sh", "WINDOWS", dict(WINDOWS_SUITE="bookworm"), "bookworm",
                                     [("scripts/build.sh", "windows-tests"), ("scripts/windows-test.sh", ""),
                                      ("scripts/package.sh", "windows"), ("scripts/windows-e2e.sh", "")]),
        }
        for stage, (script, settings, extra, suite, steps) in stages.items():
            for failing in (None, steps[0][0]):
                with self.subTest(stage=stage, failing=failing):
                    self.write_steps({path: 3 if path == failing else 0 for path, _ in steps})
                    tree = os.path.join(self.case, "tree")
                    proc = self.start(tree, [], script=script, settings=settings, **extra)
                    try:
                        returned = self.finish(proc, READY_SECONDS)
                        output = self.read_output()
                        self.assert_nothing_left(tree)
                        with open(os.path.join(self.marks, "debootstrap-arguments"), encoding="utf-8") as f:
                            self.assertIn(f" {suite} ", f.read())
                        ran = re.findall(r"^step (\S+) ran with \((.*)\)$", output, re.MULTILINE)
                        self.assertEqual(ran, steps, output)
                        last = output.rstrip().splitlines()[-1]
                        if failing:
                            self.assertEqual(returned, 1, output)
                            self.assertRegex(last, r": FAILED: \S+$")
                        else:
                            self.assertEqual(returned, 0, output)
                            self.assertIn("every step passed", last)
                    finally:
                        self.tidy(proc, tree)

    def test_windows_refuses_an_unknown_release(self):
        tree = os.path.join(self.case, "tree")
        proc = self.start(tree, ["true"], script="windows.sh", settings="WINDOWS", WINDOWS_SUITE="sid")
        returned = self.finish(proc, READY_SECONDS)
        output = self.read_output()
        self.assertEqual(returned, 2, output)
        self.assertIn("WINDOWS_SUITE=sid is neither trixie", output)
        self.assertFalse(os.path.lexists(tree), "a tree was made for a release the stage does not know")

    def test_a_command_in_the_tree_can_catch_ctrl_c(self):
        """Commands started in the background by bash ignore SIGINT from the start,
        which no program can undo: the tree's commands must not inherit that."""
        tree = os.path.join(self.case, "d13")
        catch = 'trap "echo caught SIGINT; exit 0" INT; kill -INT $$; sleep 1; echo SIGINT was ignored; exit 1'
        proc = self.start(tree, ["bash", "-c", catch])
        try:
            returned = self.finish(proc, READY_SECONDS)
            output = self.read_output()
            self.assertRegex(output, r"(?m)^caught SIGINT$")
            self.assertEqual(returned, 0, output)
            self.assert_nothing_left(tree)
        finally:
            self.tidy(proc, tree)

    def test_missing_tracked_files_are_named_and_the_copy_goes_on(self):
        listing = "shopt -s globstar; printf 'copied: %s\\n' **"
        for missing in (["zz-last"], ["m-middle"], ["a-first", "zz-last"]):
            with self.subTest(missing=missing):
                for name in missing:
                    os.remove(os.path.join(self.project, name))
                tree = os.path.join(self.case, "d13")
                proc = self.start(tree, ["bash", "-c", listing])
                try:
                    returned = self.finish(proc, READY_SECONDS)
                    output = self.read_output()
                    self.assertEqual(returned, 0, output)
                    copied = set(re.findall(r"^copied: (.*)$", output, re.MULTILINE))
                    for name in ("a-first", "m-middle", "zz-last"):
                        if name in missing:
                            self.assertRegex(output, rf"warning: {name} is tracked by git but missing")
                            self.assertNotIn(name, copied)
                        else:
                            self.assertIn(name, copied)
                    self.assertIn("scripts/debian13.sh", copied)
                    self.assert_nothing_left(tree)
                finally:
                    self.tidy(proc, tree)
                    subprocess.run(["git", "-C", self.project, "checkout", "--", "."], check=True)

    def test_a_tree_inside_the_project_is_refused(self):
        """The project's files, new ones too, are copied into the tree: a tree in
        the project would be copied into itself, its mounted /sys included."""
        link = os.path.join(self.case, "project-link")
        os.symlink(self.project, link)
        spellings = {
            "relative, from the project": ("d13", self.project),
            "in a folder of the project": (os.path.join(self.project, "sub", "d13"), "/"),
            "through a symbolic link to the project": (os.path.join(link, "d13"), "/"),
        }
        for name, (spelling, cwd) in spellings.items():
            with self.subTest(spelling=name):
                tree = os.path.join(cwd, spelling)
                proc = self.start(spelling, ["true"], cwd=cwd)
                try:
                    returned = self.finish(proc, READY_SECONDS)
                    output = self.read_output()
                    self.assertEqual(returned, 1, output)
                    self.assertIn("is inside the project", output)
                    self.assertIn("Name a folder outside the project", output)
                    self.assertFalse(os.path.exists(os.path.join(self.marks, "made")),
                                     "the script made a tree in the project; its output:\n" + output)
                    self.assertFalse(os.path.lexists(tree), f"{tree} was made")
                    self.assertEqual(mounts_under(self.project), [])
                finally:
                    self.tidy(proc, tree)
                    for mark in os.listdir(self.marks):
                        os.remove(os.path.join(self.marks, mark))

    def test_an_existing_folder_is_refused_and_left_alone(self):
        tree = os.path.join(self.case, "d13")
        os.mkdir(tree)
        kept = os.path.join(tree, "kept")
        open(kept, "w").close()
        proc = self.start(tree + "/", ["true"])
        returned = self.finish(proc, READY_SECONDS)
        output = self.read_output()
        self.assertEqual(returned, 1, output)
        self.assertIn("exists already", output)
        self.assertTrue(os.path.exists(kept), "the script removed a folder it had not made")
        self.assertFalse(os.path.exists(os.path.join(self.marks, "made")), "the script made a tree in it")


def main() -> None:
    global SCRIPT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", default=SCRIPT, help="the script to test (default: %(default)s)")
    args, rest = parser.parse_known_args()
    SCRIPT = os.path.abspath(args.script)
    reason = skip_reason()
    if reason:
        print(f"SKIP: {reason}; run this test as root on a machine that can mount.")
        sys.exit(SKIP)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
