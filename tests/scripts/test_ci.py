""".ci/run in a copy of its folders where every command it runs (scripts/deps.sh,
scripts/format.sh, ./test, scripts/package.sh, scripts/sanitize.sh,
scripts/fuzz.sh, and scripts/debian13.sh and scripts/windows.sh, which run
beside the others) is a stand-in that notes it ran and, when asked, takes long
or fails.

Stopped by SIGTERM or SIGHUP to .ci/run, or by SIGINT to its process group as
Ctrl+C sends it, while installing debootstrap, in the first stage or in a later
one, CI must end within a few seconds with 143, 129 or 130, start no further
stage, stop the Debian 13 and both Windows stages beside it and leave no process
of any stage running; a stage that ignores the signal is killed 10 s later.
Run to its end, CI runs every stage, shows the output of the stages beside the
others after theirs, and fails when any of them fails.

Usage: test_ci.py [--script PATH] [unittest options]
"""

from __future__ import annotations

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

from fakes import kill_listed, other_processes, wait_or_kill, write_executable
from fakes import wait_for as fakes_wait_for

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(SOURCE_DIR, ".ci", "run")

# How long CI may take to end once signalled; it ends in well under a second.
STOP_SECONDS = 10
# How long a stage may take to be reached.
READY_SECONDS = 30

# The commands .ci/run runs, by the name their stand-ins note, in the order
# it runs them (the Debian 13 and Windows stages start beside the others, after
# deps.sh).
COMMANDS = {
    "deps": "scripts/deps.sh",
    "format": "scripts/format.sh",
    "test": "test",
    "package": "scripts/package.sh",
    "sanitize": "scripts/sanitize.sh",
    "fuzz": "scripts/fuzz.sh",
}

# Notes that it ran; the one named by CI_TEST_LONG waits on two children of its
# own (in its process group, at the default action of every signal, or with
# SIGTERM, SIGINT and SIGHUP ignored when CI_TEST_DEAF is set); the one named
# by CI_TEST_FAIL fails.
STAGE_STUB = """#!/bin/bash
echo "$$" >>"$CI_TEST_MARKS/{name}.ran"
echo "stand-in {name} ran"
if [ "$CI_TEST_LONG" = {name} ]; then
  [ -z "$CI_TEST_DEAF" ] || trap '' TERM INT HUP
  sleep 600 | sleep 601
fi
[ "$CI_TEST_FAIL" != {name} ]
"""

# The stages beside the others, by their names in CI: the name their stand-in
# notes (the script's, and the Debian release the Windows stage is asked for).
BESIDE = {
    "debian13": "debian13",
    "windows": "windows",
    "windows-debian12": "windows-bookworm",
}
BESIDE_SCRIPTS = ["scripts/debian13.sh", "scripts/windows.sh"]

# A stage beside the others: takes long whenever some stage does, and notes
# being stopped by SIGTERM, as the real ones clean up after themselves then.
BESIDE_STUB = """#!/bin/bash
name=$(basename "$0" .sh)${{WINDOWS_SUITE:+-$WINDOWS_SUITE}}
echo "$$" >>"$CI_TEST_MARKS/$name.ran"
echo "stand-in $name ran"
if [ -n "$CI_TEST_LONG" ]; then
  trap 'touch "$CI_TEST_MARKS/$name.stopped"; kill "$child"; exit 143' TERM
  sleep 600 &
  child=$!
  wait "$child"
fi
[ "$CI_TEST_FAIL" != "$name" ]
"""


def marked_processes(mark: bytes) -> list[str]:
    """The processes that carry the run's mark in their environment."""
    return [f"{p.pid} ({p.command})" for p in other_processes() if mark in p.environ]


def kill_all(mark: bytes) -> None:
    kill_listed(marked_processes(mark))


def wait_for(condition, seconds: float, what: str, proc: subprocess.Popen) -> None:
    fakes_wait_for(condition, seconds, what, proc, who="CI")


class CiRun(unittest.TestCase):
    def setUp(self):
        self.case = os.path.realpath(tempfile.mkdtemp(prefix="ci-run-test."))
        self.tree = os.path.join(self.case, "tree")
        os.makedirs(os.path.join(self.tree, ".ci"))
        shutil.copy2(SCRIPT, os.path.join(self.tree, ".ci", "run"))
        for name, path in COMMANDS.items():
            write_executable(os.path.join(self.tree, path), STAGE_STUB.format(name=name))
        for path in BESIDE_SCRIPTS:
            write_executable(os.path.join(self.tree, path), BESIDE_STUB.format())
        self.marks = os.path.join(self.case, "marks")
        self.temp = os.path.join(self.case, "tmp")
        self.mark = f"CI_TEST_RUN={uuid.uuid4().hex}"

    def tearDown(self):
        kill_all(self.mark.encode())
        shutil.rmtree(self.case, ignore_errors=True)

    def start(self, long: str = "", fail: str = "", deaf: bool = False) -> subprocess.Popen:
        for folder in (self.marks, self.temp):
            shutil.rmtree(folder, ignore_errors=True)
            os.mkdir(folder)
        env = dict(os.environ, CI_TEST_MARKS=self.marks, CI_TEST_LONG=long, CI_TEST_FAIL=fail, TMPDIR=self.temp,
                   CI_TEST_DEAF="1" if deaf else "")
        name, value = self.mark.split("=")
        env[name] = value
        self.output = os.path.join(self.case, "output")
        with open(self.output, "wb") as out:
            return subprocess.Popen([os.path.join(self.tree, ".ci", "run")], env=env, stdout=out,
                                    stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)

    def read_output(self) -> str:
        with open(self.output, encoding="utf-8", errors="replace") as f:
            return f.read()

    def ran(self, name: str) -> bool:
        return os.path.exists(os.path.join(self.marks, f"{name}.ran"))

    def finish(self, proc: subprocess.Popen, seconds: float) -> int:
        status = wait_or_kill(proc, seconds)
        if status is None:
            self.fail(f"CI had not ended {seconds} s after it was stopped; its output:\n" + self.read_output())
        return status

    def assert_nothing_running(self, output: str) -> None:
        """No process of the run left (allowing a moment for the last to end)."""
        deadline = time.monotonic() + 2
        while marked_processes(self.mark.encode()) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(marked_processes(self.mark.encode()), [],
                         "still running after CI ended; its output:\n" + output)

    def sleeping(self, count: int):
        """A condition: `count` of the run's sleeps have started."""
        def condition():
            return sum(" (sleep " in line for line in marked_processes(self.mark.encode())) >= count
        return condition

    def test_stopped_in_a_stage(self):
        names = list(COMMANDS)
        for where in ("deps", "format", "test"):
            for signal_name, status in (("SIGTERM", 143), ("SIGINT", 130), ("SIGHUP", 129)):
                with self.subTest(stage=where, signal=signal_name):
                    proc = self.start(long=where)
                    try:
                        # The stage's two sleeps, and one of each stage beside once they have started.
                        beside = where != "deps"
                        wait_for(self.sleeping(2 + beside * len(BESIDE)), READY_SECONDS,
                                 f"the {where} stand-in waiting", proc)
                        if signal_name == "SIGINT":
                            os.killpg(proc.pid, signal.SIGINT)  # as Ctrl+C does
                        else:
                            proc.send_signal(getattr(signal, signal_name))
                        stopped = time.monotonic()
                        returned = self.finish(proc, STOP_SECONDS)
                        took = time.monotonic() - stopped
                        output = self.read_output()
                        self.assert_nothing_running(output)
                        self.assertEqual(returned, status, output)
                        self.assertLess(took, STOP_SECONDS / 2, f"CI took {took:.1f} s to end")
                        self.assertIn(f"stopped by {signal_name}", output)
                        for later in names[names.index(where) + 1:]:
                            self.assertFalse(self.ran(later), f"{later} ran after CI was stopped:\n{output}")
                        for name, noted in BESIDE.items():
                            if beside:
                                self.assertTrue(os.path.exists(os.path.join(self.marks, f"{noted}.stopped")),
                                                f"the {name} stage was not stopped by SIGTERM:\n" + output)
                            else:
                                self.assertFalse(self.ran(noted), f"the {name} stage started:\n" + output)
                        self.assertEqual(os.listdir(self.temp), [], "a log of a stage beside is left")
                    finally:
                        if proc.poll() is None:
                            os.killpg(proc.pid, signal.SIGKILL)
                            proc.wait()
                        kill_all(self.mark.encode())

    def test_a_stage_that_ignores_the_signal_is_killed(self):
        proc = self.start(long="format", deaf=True)
        try:
            wait_for(self.sleeping(2 + len(BESIDE)), READY_SECONDS, "the format stand-in waiting", proc)
            proc.send_signal(signal.SIGTERM)
            # 10 s for the stage to end, then it is killed.
            returned = self.finish(proc, 2 * STOP_SECONDS)
            output = self.read_output()
            self.assert_nothing_running(output)
            self.assertEqual(returned, 143, output)
            self.assertRegex(output, r"warning: processes [0-9 ]+ of the format stage had not ended 10 s "
                                     r"after SIGTERM; killing them")
            for noted in BESIDE.values():
                self.assertTrue(os.path.exists(os.path.join(self.marks, f"{noted}.stopped")), output)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()

    def test_every_stage_runs_and_any_failure_fails_ci(self):
        # failing stand-in: (CI's status, what its last line says)
        cases = {
            "": (0, "CI passed"),
            "format": (1, "CI failed: format;"),
            "package": (1, "CI failed: package;"),
            "debian13": (1, "CI failed: debian13;"),
            "windows": (1, "CI failed: windows;"),
            "windows-bookworm": (1, "CI failed: windows-debian12;"),
            "deps": (1, "CI failed: debian13 windows windows-debian12;"),
        }
        for fail, (status, said) in cases.items():
            with self.subTest(failing=fail or "none"):
                proc = self.start(fail=fail)
                returned = self.finish(proc, READY_SECONDS)
                output = self.read_output()
                self.assertEqual(returned, status, output)
                self.assertIn(said, output.splitlines()[-1])
                for name in COMMANDS:
                    self.assertTrue(self.ran(name), f"{name} did not run:\n{output}")
                if fail == "deps":
                    for name, noted in BESIDE.items():
                        self.assertFalse(self.ran(noted))
                        self.assertIn(f"debootstrap could not be installed; the {name} stage cannot run", output)
                else:
                    # The output of the stages beside, each after the stages in turn and after the
                    # one before it, with its verdict.
                    expected = r"=== CI stage fuzz: passed[^\n]*\n"
                    for name, noted in BESIDE.items():
                        verdict = "FAILED after" if noted == fail else "passed in"
                        expected += (rf"=== CI stage: {name} [^\n]*\nstand-in {noted} ran\n"
                                     rf"=== CI stage {name}: {verdict} [0-9]+ s\n")
                    self.assertRegex(output, expected)
                self.assertEqual(os.listdir(self.temp), [], "a log of a stage beside is left")


def main() -> None:
    global SCRIPT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--script", default=SCRIPT, help="the .ci/run to test (default: %(default)s)")
    args, rest = parser.parse_known_args()
    SCRIPT = os.path.abspath(args.script)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
