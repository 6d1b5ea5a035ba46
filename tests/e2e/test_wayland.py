"""Both programs on native Wayland, under a real compositor (headless Sway).

Closing a program's window from the compositor must end the program with exit code 0
at once, every time: with Qt 6.4 and 6.8 alike the program could instead wait for ever while Qt tore
its Wayland connection down. That happens when Qt's reader of the connection's main
queue gets no processor time between the main thread's last read and the teardown,
which a quiet machine rarely gives (a few closes in a hundred, or none). So the test
makes it likely: with two processors or more, Sway runs on one and the program on
another, and once the window is mapped that reader thread gets the idle scheduling
class, so the busy main thread keeps it from running. Only the timing changes; on
this set-up a toolkit without its wait for the compositor hung in 34 of 50 closes.
A starved reader also slows a sound close, above all on a busy machine, so a program
still running a second after the close gets its reader's normal scheduling back and
then has one more second: a hung program never ends, however it is scheduled.
Each program is closed 20 times.

Usage: test_wayland.py --quorrin PATH --mabble PATH [unittest options]
"""

from __future__ import annotations

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402
import wayland  # noqa: E402

QUORRIN = ""
MABBLE = ""

CLOSES = 20
# A program ends within a second of its window closing; built with the sanitizers
# it then still checks its memory for leaks, which takes longer.
EXIT_SECONDS = 10.0 if "ASAN_OPTIONS" in os.environ else 1.0


class WaylandCloseTest(harness.SharedTestCase):

    @classmethod
    def setUpClass(cls):
        cpus = sorted(os.sched_getaffinity(0))
        apart = len(cpus) >= 2
        cls.sway = cls.share(wayland.Sway(cpus={cpus[0]} if apart else None))
        cls.programs = wayland.WaylandPrograms(cls.sway, cpus={cpus[1]} if apart else None)

    def test_closing_from_the_compositor_ends_the_program_every_time(self):
        for executable in (QUORRIN, MABBLE):
            name = os.path.basename(executable)
            with self.subTest(program=name):
                outcomes, evidence = [], []
                for run in range(1, CLOSES + 1):
                    program = self.programs.run(executable)
                    self.addCleanup(program.end)
                    node = self.sway.find_window(program)
                    if run == 1:
                        # Sway draws no frame for the client here, so the surface is the
                        # whole stored outer size.
                        self.sway.screenshot(os.path.join(self.sway.folder, f"{name.lower()}-wayland.png"))
                        self.assertEqual(node["window_rect"]["width"], 428 if executable == QUORRIN else 696,
                                         program.evidence())
                    reader = wayland.starve_display_reader(program)
                    self.sway.close(program)
                    code, seconds = wayland.wait_exit(program, EXIT_SECONDS)
                    if code is None and reader is not None:
                        wayland.restore_scheduling(reader)
                        code, more = wayland.wait_exit(program, EXIT_SECONDS)
                        seconds += more
                    if code != 0:
                        evidence.append(f"run {run}: {program.evidence()}")  # before the end, while it hangs
                    if code is None:
                        program.end()
                    outcomes.append((run, code, round(seconds, 2)))
                failed = [outcome for outcome in outcomes if outcome[1] != 0]
                self.assertEqual(failed, [], f"{name}: runs that did not end with exit code 0 within "
                                 f"{EXIT_SECONDS:g} s of the compositor's close, or of its reader thread's normal "
                                 f"scheduling (run, exit code or None for still running, seconds): {failed}\n"
                                 + "\n".join(evidence))
        self.assertFalse(self.sway.windows(), "no window may be left on the compositor")


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), QUORRIN="the Quorrin executable", MABBLE="the Mabble executable")
