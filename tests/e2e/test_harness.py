"""The harness's own promises.

Nothing the harness starts outlives the test process that started it, even one
killed with SIGKILL (a runner's timeout). For each kind of desktop (Xvfb with openbox
and a session bus of its own, headless Sway, KWin with XWayland) a child Python
process opens the desktop with Mabble on it and waits; the test notes every
descendant of that child, kills the child with SIGKILL and expects each of those
processes to be gone within a few seconds.

A failure keeps its evidence: the folder of a shared desktop with a failed test (or
a failed set-up) stays and its path is printed, a clean run's folder goes; a
program's output is in failure messages, and no run's output file is reused.

Usage: test_harness.py --mabble PATH [unittest options]
"""

from __future__ import annotations

import contextlib
import io
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP_SCRIPTS = os.path.join(HERE, "..", "..", "scripts", "virtual_desktop")
sys.path.insert(0, DESKTOP_SCRIPTS)
import guard  # noqa: E402
import harness  # noqa: E402

MABBLE = ""

# Opens one desktop with Mabble on it, prints the desktop's folder once Mabble's
# window is shown, then waits to be killed.
CHILD = r"""
import sys, time
sys.path.insert(0, sys.argv[1])
import harness, kwin, wayland
kind, mabble = sys.argv[2], sys.argv[3]
if kind == "xvfb":
    desktop = harness.Desktop(session_bus=True, accessibility_off=False).__enter__()
    desktop.find_window("Form1", desktop.run(mabble))
elif kind == "sway":
    desktop = wayland.Sway().__enter__()
    desktop.find_window(wayland.WaylandPrograms(desktop).run(mabble))
else:
    desktop = kwin.KWinDesktop().__enter__()
    desktop.find_window("Form1", desktop.run(mabble))
print(desktop.folder, flush=True)
time.sleep(600)
"""

# The processes each desktop must have running with Mabble shown (names as
# /proc/PID/comm gives them), so that the test sees what it kills.
DESKTOPS = {
    "xvfb": {"Xvfb", "openbox", "dbus-daemon", "Mabble"},
    "sway": {"sway", "Mabble"},
    "kwin": {"dbus-daemon", "kwin_wayland", "Xwayland", "Mabble"},
}
START_SECONDS = 120
GONE_SECONDS = 10


def descendants(root: int) -> dict[tuple[int, int], str]:
    """The live descendants of `root`: (pid, start time) -> name. The start time tells a
    process from a later one that got the same pid."""
    table = guard.process_table()
    return {(pid, table[pid][1]): table[pid][3] for pid in guard.descendants(root, table)}


def still_running(noted: dict[tuple[int, int], str]) -> dict[tuple[int, int], str]:
    table = guard.process_table()
    return {key: name for key, name in noted.items()
            if key[0] in table and table[key[0]][1] == key[1] and table[key[0]][2] != "Z"}


def command_line(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "(ended)"


class NothingOutlivesAKilledTest(unittest.TestCase):

    def start_child(self, kind: str) -> tuple[subprocess.Popen, str]:
        """Starts the child process with the desktop; returns it and the desktop's folder."""
        errors = tempfile.TemporaryFile()
        self.addCleanup(errors.close)
        child = subprocess.Popen([sys.executable, "-c", CHILD, DESKTOP_SCRIPTS, kind, MABBLE],
                                 stdout=subprocess.PIPE, stderr=errors, stdin=subprocess.DEVNULL,
                                 preexec_fn=harness._die_with_parent)
        self.addCleanup(child.stdout.close)

        def fail(why: str):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)  # the harness in it ends its desktop
                child.wait(timeout=30)
            errors.seek(0)
            self.fail(f"{kind}: the child process {why}; its output:\n"
                      + errors.read().decode(errors="replace")[-4000:])

        ready, _, _ = select.select([child.stdout], [], [], START_SECONDS)
        line = child.stdout.readline().decode().strip() if ready else ""
        if not line:
            fail(f"did not show Mabble on its desktop within {START_SECONDS} s"
                 if child.poll() is None else f"ended with exit code {child.returncode} before Mabble was shown")
        return child, line

    def test_killing_the_test_process_ends_every_process_of_its_desktop(self):
        for kind, expected in DESKTOPS.items():
            with self.subTest(desktop=kind):
                child, folder = self.start_child(kind)
                self.addCleanup(shutil.rmtree, folder, True)
                noted = descendants(child.pid)
                if not expected <= set(noted.values()):
                    child.terminate()  # the harness in it ends its desktop
                    child.wait(timeout=30)
                    self.fail(f"{kind}: the child should have started {sorted(expected)}, among others; "
                              f"it started {sorted(noted.values())}")

                child.kill()
                child.wait(timeout=10)
                deadline = time.monotonic() + GONE_SECONDS
                left = still_running(noted)
                while left and time.monotonic() < deadline:
                    time.sleep(0.1)
                    left = still_running(noted)
                report = "\n".join(f"  {pid} {name}: {command_line(pid)}" for (pid, _), name in sorted(left.items()))
                for pid, _ in left:  # so that the next case and test start on a clean machine
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                self.assertFalse(left, f"{kind}: {len(left)} of the {len(noted)} processes the killed test "
                                       f"process had started were still running {GONE_SECONDS} s after it died "
                                       f"(killed now):\n{report}")


class FailureKeepsItsEvidenceTest(unittest.TestCase):

    def run_suite(self, case: type) -> tuple[unittest.TestResult, str, str]:
        """Runs the tests of `case`, a DesktopTestCase, as unittest.main would: the result,
        what the harness printed on stderr and the desktop's folder."""
        printed = io.StringIO()
        with contextlib.redirect_stderr(printed):
            result = unittest.TextTestRunner(stream=io.StringIO()).run(
                unittest.defaultTestLoader.loadTestsFromTestCase(case))
        folder = case.desktop.folder  # set by DesktopTestCase.setUpClass
        self.addCleanup(shutil.rmtree, folder, True)
        return result, printed.getvalue(), folder

    def test_a_failure_keeps_the_shared_desktops_folder_and_names_it(self):
        class Failing(harness.DesktopTestCase):
            def test_passes(self):
                pass

            def test_fails_in_a_subtest(self):
                with self.subTest(case=1):
                    self.fail("on purpose")

        class FailingSetUp(harness.DesktopTestCase):
            @classmethod
            def setUpClass(cls):
                super().setUpClass()
                raise RuntimeError("on purpose, after the desktop started")

            def test_never_runs(self):
                pass

        class Passing(harness.DesktopTestCase):
            def test_passes(self):
                pass

        for case, fails in ((Failing, True), (FailingSetUp, True), (Passing, False)):
            with self.subTest(case=case.__name__):
                result, printed, folder = self.run_suite(case)
                self.assertEqual(result.wasSuccessful(), not fails, result.failures + result.errors)
                if fails:
                    self.assertTrue(os.path.isdir(folder), f"{folder} was removed after the failure")
                    self.assertIn(folder, printed, "the kept folder's path should be printed")
                else:
                    self.assertFalse(os.path.exists(folder), f"{folder} was kept after a clean run")
                    self.assertNotIn(folder, printed)

    def test_output_files_are_never_reused_and_failure_text_carries_the_output(self):
        folder = tempfile.mkdtemp(prefix="e2e-harness-")
        self.addCleanup(shutil.rmtree, folder, True)
        desktop = types.SimpleNamespace(folder=folder, env=dict(os.environ))  # what Program needs
        script = "import sys; print('out', sys.argv[1]); print('err', sys.argv[1], file=sys.stderr); sys.exit(3)"
        first = harness.Program(desktop, [sys.executable, "-c", script, "first"])
        self.assertEqual(first.wait(), 3)
        first.end()  # an ended program no longer counts among the live ones
        second = harness.Program(desktop, [sys.executable, "-c", script, "second"])
        self.assertEqual(second.wait(), 3)
        self.assertNotEqual((first.stdout_path, first.stderr_path), (second.stdout_path, second.stderr_path))
        for program, run in ((first, "first"), (second, "second")):
            evidence = program.evidence()
            for part in ("exit code 3", f"out {run}", f"err {run}", program.stdout_path):
                self.assertIn(part, evidence)
        hanging = harness.Program(desktop, [sys.executable, "-c",
                                            "import time; print('waiting', flush=True); time.sleep(60)"])
        self.addCleanup(hanging.end)
        with self.assertRaises(harness.HarnessError) as raised:
            hanging.wait(timeout=3)
        self.assertIn("waiting", str(raised.exception))
        self.assertIn("still running", hanging.evidence())


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), MABBLE="the Mabble executable")
