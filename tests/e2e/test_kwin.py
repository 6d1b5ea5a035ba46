"""Both programs under KWin through XWayland: the frame opens at the stored outer place.

KWin draws a 37 px title bar and publishes the frame's extents early or late relative
to placing the window, run by run; a program that read its frame or its position too
early put its client where the frame belongs. Each program is opened and closed many
times in a row, since a single run rarely shows it.

Usage: test_kwin.py --quorrin PATH --mabble PATH [unittest options]
"""

from __future__ import annotations

import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402
import kwin  # noqa: E402
from quorrin_screen import STORED_OUTER as QUORRIN_OUTER  # noqa: E402
from test_mabble import STORED_OUTER as MABBLE_OUTER  # noqa: E402

QUORRIN = ""
MABBLE = ""

RUNS = int(os.environ.get("KWIN_RUNS", "20"))


class KWinPlacementTest(harness.SharedTestCase):

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.share(kwin.KWinDesktop())

    def test_the_frame_opens_at_the_stored_place_every_time(self):
        for executable, stored in ((QUORRIN, QUORRIN_OUTER), (MABBLE, MABBLE_OUTER)):
            name = os.path.basename(executable)
            with self.subTest(program=name):
                places = collections.Counter()
                for _ in range(RUNS):
                    program = self.desktop.run(executable)
                    window = self.desktop.find_window("Form1", program)
                    places[self.desktop.wait_settled(window)] += 1
                    self.desktop.close_window(window)
                    self.assertEqual(program.wait(), 0, program.evidence())
                self.assertEqual(places, {stored: RUNS},
                                 f"{name}: the outer rectangles (frame included) of {RUNS} runs under KWin; "
                                 f"every one must be the stored {stored}")


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), QUORRIN="the Quorrin executable", MABBLE="the Mabble executable")
