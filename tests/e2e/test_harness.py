"""Nothing the harness starts outlives the test process that started it, even one
killed with SIGKILL (a runner's timeout). For each kind of desktop (Xvfb with openbox
and a session bus of its own, headless Sway, KWin with XWayland) a child Python
process opens the desktop with Mabble on it and waits; the test notes every
descendant of that child, kills the child with SIGKILL and expects each of those
processes to be gone within a few seconds.

Usage: test_harness.py --mabble PATH [unittest options]
"""

from __future__ import annotations

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP_SCRIPTS = os.path.join(HERE, "..", "..", "scripts", "virtual_desktop")
sys.path.insert(0, DESKTOP_SCRIPTS)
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


def processes() -> dict[int, tuple[int, int, str, str]]:
    """Every process now: pid -> (parent pid, start time, state, name)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue  # ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        # After the name: state, parent pid, ...; the start time is the 20th field.
        found[int(entry)] = (int(fields[1]), int(fields[19]), fields[0], name)
    return found


def descendants(root: int) -> dict[tuple[int, int], str]:
    """The live descendants of `root`: (pid, start time) -> name. The start time tells a
    process from a later one that got the same pid."""
    table = processes()
    children: dict[int, list[int]] = {}
    for pid, (parent, _, _, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, todo = {}, list(children.get(root, []))
    while todo:
        pid = todo.pop()
        _, started, state, name = table[pid]
        if state != "Z":
            found[(pid, started)] = name
        todo += children.get(pid, [])
    return found


def still_running(noted: dict[tuple[int, int], str]) -> dict[tuple[int, int], str]:
    table = processes()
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
                self.assertLessEqual(expected, set(noted.values()),
                                     f"{kind}: the processes the child started: {sorted(noted.values())}")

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
                self.assertFalse(left, f"{kind}: {len(left)} of the {len(noted)} processes the killed test process "
                                       f"had started were still running {GONE_SECONDS} s after it died:\n{report}")


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), MABBLE="the Mabble executable")
