"""The harness's own promises.

Nothing the harness starts outlives the test process that started it, even one
killed with SIGKILL (a runner's timeout). For each kind of desktop (Xvfb with openbox
and a session bus of its own, headless Sway, KWin with XWayland) a child Python
process opens the desktop with Mabble on it and waits; the test notes every
descendant of that child, kills the child with SIGKILL and expects each of those
processes to be gone within a few seconds.

A failure keeps its evidence: the folder of a shared desktop with a failed test (or
a failed set-up) stays and its path is printed, a clean run's folder goes; a
program's output is in failure messages, and no run's output file is reused. A
desktop names its folder as it starts, so a test killed outright has said where
its evidence is; Ctrl+C or SIGTERM stops the whole run, by that signal, instead of
failing one test and going on to the next.

A desktop starts only once openbox really frames windows: its first start on a
machine whose fontconfig caches are not made yet, with every core busy, frames the
first program's window as any other start does.

Usage: test_harness.py --mabble PATH [unittest options]
"""

from __future__ import annotations

import contextlib
import io
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types
import unittest
import unittest.mock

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


# A suite of two desktop test classes, run in the order of their names: the
# first test marks that it runs and waits; any other test that runs marks that
# the run carried on.
CHILD_SUITE = r"""
import os, sys, time, unittest
sys.path.insert(0, sys.argv[1])
import harness
marks = sys.argv[2]

class A_Waits(harness.DesktopTestCase):
    def test_1_waits(self):
        open(os.path.join(marks, "waiting"), "w").close()
        time.sleep(600)

    def test_2_after(self):
        open(os.path.join(marks, "carried on"), "w").close()

class B_Later(harness.DesktopTestCase):
    def test_later(self):
        open(os.path.join(marks, "carried on"), "w").close()

unittest.main(argv=[sys.argv[0]], verbosity=2)
"""


class StoppedRunTest(unittest.TestCase):

    def test_a_stopped_run_ends_by_its_signal_and_names_its_desktops_folder(self):
        # Ctrl+C reaches the whole process group; a runner's time-out kills outright.
        for stop in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=stop.name):
                marks = tempfile.mkdtemp(prefix="e2e-harness-marks-")
                self.addCleanup(shutil.rmtree, marks, True)
                errors = tempfile.TemporaryFile()
                self.addCleanup(errors.close)
                child = subprocess.Popen([sys.executable, "-c", CHILD_SUITE, DESKTOP_SCRIPTS, marks],
                                         stdout=subprocess.DEVNULL, stderr=errors, stdin=subprocess.DEVNULL,
                                         start_new_session=True)
                self.addCleanup(lambda child=child: child.poll() is None and os.killpg(child.pid, signal.SIGKILL))

                def printed() -> str:
                    errors.seek(0)
                    return errors.read().decode(errors="replace")

                deadline = time.monotonic() + START_SECONDS
                while not os.path.exists(os.path.join(marks, "waiting")):
                    if child.poll() is not None or time.monotonic() > deadline:
                        self.fail(f"the suite's first test did not start; its output:\n{printed()[-4000:]}")
                    time.sleep(0.1)
                os.killpg(child.pid, stop)
                try:
                    child.wait(timeout=GONE_SECONDS + harness.GUARD_GRACE)
                except subprocess.TimeoutExpired:
                    self.fail(f"the run went on for {GONE_SECONDS} s after {stop.name}; its output:\n"
                              f"{printed()[-4000:]}")
                self.assertEqual(child.returncode, -stop, f"the run should end by {stop.name}:\n{printed()[-4000:]}")
                self.assertFalse(os.path.exists(os.path.join(marks, "carried on")),
                                 f"a test ran after {stop.name}")
                folders = re.findall(r"go to (\S+), removed once it ends cleanly", printed())
                self.assertEqual(len(folders), 1, f"the desktop should name its folder once:\n{printed()}")
                self.addCleanup(shutil.rmtree, folders[0], True)
                self.assertTrue(os.path.isdir(folders[0]), f"{folders[0]} should be kept after {stop.name}")
                if stop != signal.SIGKILL:
                    self.assertIn(f"stopped by {stop.name}; the Desktop's files are kept in {folders[0]}", printed())


class FirstStartTest(unittest.TestCase):
    """The desktop's first start on a fresh machine: no fontconfig caches yet (which
    openbox builds as it starts) and a fresh home, with two busy loops per processor
    on the two processors everything runs on. openbox announced itself before it
    handled a single window, and a window mapped meanwhile stayed unmapped for good."""

    STARTS = 3
    BUSY_LOOPS = 4

    def setUp(self):
        cpus = set(sorted(os.sched_getaffinity(0))[:2])
        before = os.sched_getaffinity(0)
        os.sched_setaffinity(0, cpus)  # inherited by everything started below
        self.addCleanup(os.sched_setaffinity, 0, before)
        for _ in range(self.BUSY_LOOPS):
            loop = subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=harness._die_with_parent)
            self.addCleanup(loop.wait)
            self.addCleanup(loop.kill)

    def fresh_machine(self) -> None:
        """A home and a fontconfig configuration with an empty cache folder, for every
        process the desktop starts."""
        work = tempfile.mkdtemp(prefix="e2e-first-start-")
        self.addCleanup(shutil.rmtree, work, True)
        os.mkdir(os.path.join(work, "home"))
        os.mkdir(os.path.join(work, "cache"))
        config = os.path.join(work, "fonts.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                    '  <dir>/usr/share/fonts</dir>\n'
                    '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n'
                    f'  <cachedir>{work}/cache</cachedir>\n</fontconfig>\n')
        patch = unittest.mock.patch.dict(os.environ, {"HOME": os.path.join(work, "home"), "FONTCONFIG_FILE": config,
                                                      "XDG_CACHE_HOME": os.path.join(work, "home", ".cache")})
        patch.start()
        self.addCleanup(patch.stop)

    def test_the_first_window_is_framed_on_a_first_start_under_load(self):
        for start in range(1, self.STARTS + 1):
            with self.subTest(start=start):
                self.fresh_machine()
                with harness.Desktop() as desktop:
                    program = desktop.run(MABBLE)
                    window = desktop.find_window("Form1", program)
                    left, right, top, bottom = desktop.frame_extents(window)
                    self.assertGreater(top, 0, "openbox should have given the window a title bar")
                    self.assertEqual(desktop.close_with_keys(program, window, "alt+F4"), 0, program.evidence())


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
                    self.assertIn(f"kept in {folder}", printed, "the kept folder's path should be printed")
                else:
                    self.assertFalse(os.path.exists(folder), f"{folder} was kept after a clean run")
                    self.assertNotIn(f"kept in {folder}", printed)

    def test_a_window_that_never_shows_is_described(self):
        # openbox stopped: the program's map request waits, as when openbox never
        # handles it; the failure says what the desktop shows.
        with harness.Desktop() as desktop:
            os.kill(desktop._wm.pid, signal.SIGSTOP)
            program = desktop.run(MABBLE)
            try:
                with self.assertRaises(harness.HarnessError) as raised:
                    desktop.find_window("Form1", program, timeout=3)
            finally:
                os.kill(desktop._wm.pid, signal.SIGCONT)
            message = str(raised.exception)
            for part in ('Timed out after 3 s waiting for the window "Form1".', f"Mabble (pid {program.pid}) is running",
                         'The window "Form1"', "not mapped, not framed (its parent is the root window)",
                         f"openbox (pid {desktop._wm.pid}) is stopped", desktop.folder):
                self.assertIn(part, message)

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
