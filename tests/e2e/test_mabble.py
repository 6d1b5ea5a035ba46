"""Mabble as a user meets it: the real executable on a virtual display with a window
manager, driven with xdotool and wmctrl, its window measured and looked at.

Usage: test_mabble.py --mabble PATH --no-form PATH [unittest options]
"""

from __future__ import annotations

import os
import re
import shutil
import sys
import tempfile
from typing import Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402

MABBLE = ""
NO_FORM = ""

STORED_OUTER = harness.Rect(203, 224, 696, 480)


class MabbleSession(harness.Session):
    """One running Mabble with its window found and settled."""

    def __init__(self, desktop: harness.Desktop, executable: str = "",
                 environment: Optional[dict[str, str]] = None):
        super().__init__(desktop, executable or MABBLE, environment=environment)

    def client(self) -> harness.Rect:
        return self.desktop.client_rect(self.window)

    def client_colours(self) -> list[str]:
        """The distinct colours in the window's client area, as #RRGGBB."""
        rect = self.client()
        shot = self.desktop.screenshot()
        listing = self.desktop.tool(
            ["convert", shot, "-crop", f"{rect.width}x{rect.height}+{rect.x}+{rect.y}", "+repage",
             "-unique-colors", "txt:-"], timeout=20)
        return sorted(set(re.findall(r"#[0-9A-Fa-f]{6}", listing)))

    def icon_name(self) -> str:
        out = self.desktop.tool(["xprop", "-id", str(self.window), "_NET_WM_ICON_NAME"])
        match = re.search(r'=\s*"(.*)"', out)
        return match.group(1) if match else ""



class MabbleWindowTest(harness.DesktopTestCase):

    def start(self, executable: str = "", environment: Optional[dict[str, str]] = None) -> MabbleSession:
        session = MabbleSession(self.desktop, executable, environment)
        self.addCleanup(session.program.end)
        return session

    def assertPlainButtonFace(self, session: MabbleSession) -> None:
        colours = session.client_colours()
        self.assertEqual(len(colours), 1, f"the client area should be one plain colour, found {colours}")
        red, green, blue = (int(colours[0][i:i + 2], 16) for i in (1, 3, 5))
        self.assertTrue(red == green == blue and 0xD0 <= red < 0xFF,
                        f"the client area should be the light grey button face, found {colours[0]}")

    def test_opens_at_stored_place_and_size_titled_form1(self):
        session = self.start()
        self.assertEqual(session.outer, STORED_OUTER,
                         "the window's outer frame should sit at the stored place with the stored size")
        self.assertPlainButtonFace(session)
        self.desktop.save_area(session.outer, os.path.join(self.desktop.folder, "mabble.png"))
        # The window title is the caption; the program's title, from its file
        # name, is what the window shows when minimised.
        self.assertEqual(session.icon_name(), "Mabble")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_keys_and_clicks_change_nothing(self):
        session = self.start()
        self.desktop.activate(session.window)
        client = session.client()
        for what in (["Escape"], ["Return"], ["KP_Enter"], ["F1"], ["Tab"], ["space"], ["a", "b"],
                     "click", "double click"):
            with self.subTest(input=what):
                if what == "click":
                    self.desktop.click(client.x + 300, client.y + 200)
                elif what == "double click":
                    self.desktop.tool(["xdotool", "mousemove", str(client.x + 40), str(client.y + 40),
                                       "click", "--repeat", "2", "1"])
                    self.desktop.settle()
                else:
                    self.desktop.key(*what)
                self.assertTrue(session.program.running(), "Mabble ended")
                self.assertEqual(self.desktop.outer_rect(session.window), STORED_OUTER)
                self.assertPlainButtonFace(session)
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_no_scroll_bars_however_small_or_large(self):
        session = self.start()
        for width, height in ((60, 40), (200, 30), (30, 300), (900, 600)):
            with self.subTest(size=(width, height)):
                self.desktop.tool(["xdotool", "windowsize", "--sync", str(session.window), str(width),
                                   str(height)], check=False)
                self.desktop.wait_settled(session.window)
                self.assertPlainButtonFace(session)
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_minimise_maximise_and_restore(self):
        session = self.start()
        self.desktop.tool(["xdotool", "windowminimize", "--sync", str(session.window)])
        harness.wait_for("the window to be minimised", lambda: self.desktop.window_gone(session.window))
        self.assertTrue(session.program.running())
        self.desktop.activate(session.window)
        self.assertEqual(self.desktop.wait_settled(session.window), STORED_OUTER)

        window = hex(session.window)
        self.desktop.tool(["wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"])
        maximised = self.desktop.wait_settled(session.window)
        self.assertGreater(maximised.width, STORED_OUTER.width)
        self.assertPlainButtonFace(session)
        self.desktop.tool(["wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz"])
        self.assertEqual(self.desktop.wait_settled(session.window), STORED_OUTER)
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_closing_in_any_way_ends_with_exit_code_0(self):
        for way in ("alt+F4", "close button", "window menu Close"):
            with self.subTest(way=way):
                session = self.start()
                if way == "alt+F4":
                    code = session.close("alt+F4")
                elif way == "close button":
                    # openbox draws the close button at the right end of the title bar.
                    client = session.client()
                    title_height = client.y - session.outer.y
                    right = session.outer.x + session.outer.width
                    self.desktop.click(right - title_height // 2 - 2, session.outer.y + title_height // 2)
                    code = session.program.wait(timeout=10)
                else:
                    # What the Close item of a window or task bar menu sends.
                    self.desktop.tool(["wmctrl", "-i", "-c", hex(session.window)])
                    code = session.program.wait(timeout=10)
                self.assertEqual(code, 0, session.program.evidence())
                self.assertTrue(self.desktop.window_gone(session.window))

    def test_scaled_desktops_scale_the_whole_window(self):
        # GNOME and KDE announce 200 % and 150 % as Xft.dpi 192 and 144: the stored
        # place and size are the desktop's scaled pixels, so the window grows by
        # the scale, and stays plain.
        for dpi in (144, 192):
            with self.subTest(dpi=dpi), harness.Desktop(1920, 1440, dpi=dpi) as desktop:
                session = MabbleSession(desktop)
                self.addCleanup(session.program.end)
                self.assertClientScaled(desktop, session.window, STORED_OUTER)
                self.assertPlainButtonFace(session)
                self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_denser_screen_with_qt_scaling_off_keeps_stored_place_and_size(self):
        # A user who turns Qt's scaling off gets the stored place and outer size in
        # screen pixels at any density. Xft.dpi is where Qt on X11 learns it.
        self.desktop.tool(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                           "Xft.dpi:\t144\n"])
        self.addCleanup(self.desktop.tool, ["xprop", "-root", "-remove", "RESOURCE_MANAGER"], False)
        session = self.start(environment={"QT_ENABLE_HIGHDPI_SCALING": "0"})
        self.assertEqual(session.outer, STORED_OUTER)
        self.assertPlainButtonFace(session)
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_without_a_display_exit_code_1_and_one_line(self):
        self.assertNoPlatformStartFails(MABBLE)

    def test_restart_opens_at_stored_place_again(self):
        first = self.start()
        self.desktop.tool(["xdotool", "windowmove", "--sync", str(first.window), "40", "30"], check=False)
        self.desktop.tool(["xdotool", "windowsize", "--sync", str(first.window), "300", "200"], check=False)
        moved = self.desktop.wait_settled(first.window)
        self.assertNotEqual(moved, STORED_OUTER)
        self.assertEqual(first.close("alt+F4"), 0, first.program.evidence())
        second = self.start()
        self.assertEqual(second.outer, STORED_OUTER)
        self.assertEqual(second.close("alt+F4"), 0, second.program.evidence())

    def test_several_copies_run_at_once(self):
        sessions = [self.start(), self.start()]
        self.assertNotEqual(sessions[0].window, sessions[1].window)
        for session in sessions:
            self.assertEqual(session.outer, STORED_OUTER)
        # Closing one leaves the other running.
        self.assertEqual(sessions[0].close("alt+F4"), 0, sessions[0].program.evidence())
        self.assertTrue(sessions[1].program.running())
        self.assertEqual(sessions[1].close("alt+F4"), 0, sessions[1].program.evidence())

    def test_title_comes_from_the_file_name(self):
        folder = tempfile.mkdtemp(prefix="mabble-names-")
        self.addCleanup(shutil.rmtree, folder, True)
        for name, title in (("MABBLE.EXE", "Mabble"), ("my.app.bin", "my")):
            with self.subTest(name=name):
                copy = os.path.join(folder, name)
                shutil.copy2(MABBLE, copy)
                session = self.start(copy)
                self.assertEqual(session.icon_name(), title)
                self.assertEqual(session.outer, STORED_OUTER)
                self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_missing_form_description_gives_application_error_and_exit_code_1(self):
        self.assertStartupFails(NO_FORM, "TForm1", "not found")


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), MABBLE="the Mabble executable", NO_FORM="Mabble built without its form description")
