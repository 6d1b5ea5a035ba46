"""Quorrin as a user meets it: the real executable on a virtual display with a window
manager, driven with xdotool, its verdict read off the screen by OCR.

Usage: test_quorrin.py --quorrin PATH --no-form PATH [unittest options]
"""

from __future__ import annotations

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402
from quorrin_screen import BEVELS, STORED_OUTER, QuorrinSession  # noqa: E402

QUORRIN = ""
NO_FORM = ""

class QuorrinWindowTest(harness.DesktopTestCase):

    def start(self) -> QuorrinSession:
        session = QuorrinSession(self.desktop, QUORRIN)
        self.addCleanup(session.program.end)
        return session

    def test_opens_at_stored_place_and_size_and_evaluates_the_sample(self):
        session = self.start()
        self.assertEqual(session.outer, STORED_OUTER,
                         "the window's outer frame should sit at the stored place with the stored size")
        session.expect_verdict("result")
        session.press_button()
        session.expect_verdict("ACCEPTED")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_scaled_desktops_scale_the_whole_window(self):
        # GNOME and KDE announce 200 % and 150 % as Xft.dpi 192 and 144: the window,
        # its frame's place, its controls and fonts all grow by the scale, and the
        # bevels' lines are one even width all round, as at 100 %.
        for dpi in (96, 144, 192):
            with self.subTest(dpi=dpi), harness.Desktop(1920, 1440, dpi=dpi) as desktop:
                session = QuorrinSession(desktop, QUORRIN)
                self.addCleanup(session.program.end)
                scale = desktop.scale
                self.assertClientScaled(desktop, session.window, STORED_OUTER)
                desktop.key("Tab", "Tab")  # the focus to the button: no caret in the pictures
                session.expect_verdict("result")
                for name in BEVELS:
                    edges = session.bevel_edges(name)
                    for edge, pixels in edges.items():
                        self.assertEqual(len(pixels), int(scale), f"{name} {edge} edge: {pixels} ({edges})")
                        self.assertEqual(len(set(pixels)), 1, f"{name} {edge} edge is not one colour: {pixels}")
                session.press_button()
                session.expect_verdict("ACCEPTED")
                desktop.save_area(session.outer, os.path.join(desktop.folder, f"quorrin-{dpi}.png"))
                self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_without_a_display_exit_code_1_and_one_line(self):
        self.assertNoPlatformStartFails(QUORRIN)

    def test_keyboard_session(self):
        # Each step: what the user does, and what the verdict area then reads.
        # At start the input has the focus with its text selected, so typing
        # replaces it; Tab into an edit selects its text again.
        steps = [
            ("type abc over the selected input", ("type", "abc"), "result"),
            ("Tab to the expression, type a*", ("keys", "Tab", "type", "a*"), "result"),
            ("Tab to the button, Return", ("keys", "Tab", "Return"), "ACCEPTED"),
            ("Shift+Tab to the expression, type abc", ("keys", "shift+Tab", "type", "abc"), "result"),
            ("Tab to the button, Space", ("keys", "Tab", "space"), "ACCEPTED"),
            ("Tab to the input, Return does nothing", ("keys", "Tab", "Return"), "ACCEPTED"),
            ("Escape does nothing", ("keys", "Escape"), "ACCEPTED"),
            ("moving the caret changes nothing", ("keys", "Home", "shift+End", "Left"), "ACCEPTED"),
            ("type x at the start of the input", ("keys", "Home", "type", "x"), "result"),
            ("Shift+Tab wraps to the button, Return", ("keys", "shift+Tab", "Return"), "REJECTED"),
            ("Tab to the input, End, Backspace", ("keys", "Tab", "End", "BackSpace"), "result"),
        ]
        session = self.start()
        for name, (kind, *what), expected in steps:
            with self.subTest(step=name):
                items = [kind, *what]
                while items:
                    head = items.pop(0)
                    if head == "type":
                        self.desktop.type(items.pop(0))
                    elif head == "keys":
                        keys = []
                        while items and items[0] not in ("type", "keys"):
                            keys.append(items.pop(0))
                        self.desktop.key(*keys)
                session.expect_verdict(expected)
                self.assertTrue(session.program.running(), "Quorrin ended")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_closing_ends_with_exit_code_0(self):
        for way in ("alt+F4", "close button", "window manager close request"):
            with self.subTest(way=way):
                session = self.start()
                session.press_button()
                session.expect_verdict("ACCEPTED")
                if way == "alt+F4":
                    code = session.close("alt+F4")
                elif way == "close button":
                    # openbox draws the close button at the right end of the title bar.
                    top = session.outer.y
                    right = session.outer.x + session.outer.width
                    title_height = session.client.y - top
                    self.desktop.click(right - title_height // 2 - 2, top + title_height // 2)
                    code = session.program.wait(timeout=10)
                else:
                    # What the Close item of a window menu or task bar sends.
                    self.desktop.tool(["wmctrl", "-i", "-c", hex(session.window)])
                    code = session.program.wait(timeout=10)
                self.assertEqual(code, 0, session.program.evidence())
                self.assertTrue(self.desktop.window_gone(session.window))

    def test_refused_expression_shows_error_box_and_carries_on(self):
        session = self.start()
        session.press_button()
        session.expect_verdict("ACCEPTED")
        # The click left the focus on the button; Shift+Tab enters the expression
        # and selects it, so typing replaces it.
        self.desktop.key("shift+Tab")
        self.desktop.type("*" * 334)
        session.expect_verdict("result")
        session.press_button()
        box = self.desktop.find_window("Quorrin", session.program)
        box_client = self.desktop.client_rect(box)
        text = self.desktop.read_text(box_client, block=True)
        self.assertIn("1002", text.replace(" ", ""))
        self.desktop.activate(box)
        self.desktop.key("Return")
        harness.wait_for("the error box to close", lambda: self.desktop.window_gone(box))
        self.assertTrue(session.program.running(), "Quorrin ended after the error box")
        session.expect_verdict("result")
        # The program carries on: a fitting expression is evaluated.
        self.desktop.activate(session.window)
        self.desktop.key("shift+Tab")
        self.desktop.type("*d")
        session.press_button()
        session.expect_verdict("ACCEPTED")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_small_window_scrolls_and_moves_no_control(self):
        session = self.start()
        # The top left part of the client area holds the big frame, "Input" and
        # the start of the input edit; shrinking the window must leave it as it is.
        # The focus goes to the button first, so no blinking caret is in the picture.
        self.desktop.key("Tab", "Tab")
        before = self.desktop.grab(session.client.offset(0, 0, 200, 100))
        self.desktop.tool(["xdotool", "windowsize", str(session.window), "240", "140"])
        harness.wait_for("the window to take its new size",
                         lambda: self.desktop.client_rect(session.window).width == 240)
        self.desktop.settle(0.5)
        client = self.desktop.client_rect(session.window)
        after = self.desktop.grab(client.offset(0, 0, 200, 100))
        self.assertEqual(self.desktop.differing_pixels(before, after), 0,
                         "controls moved or changed when the window was made smaller")
        # Scroll bars now run along the right and the bottom edge, where the
        # stored layout has nothing but the plain background.
        for where, strip in (("right", client.offset(client.width - 12, 10, 8, 60)),
                             ("bottom", client.offset(10, client.height - 12, 60, 8))):
            with self.subTest(scroll_bar=where):
                self.assertGreater(self.desktop.colour_count(self.desktop.grab(strip)), 1,
                                   f"no scroll bar at the {where} edge")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_missing_form_description_gives_exit_code_1(self):
        self.assertStartupFails(NO_FORM, "TForm1", "not found")


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), QUORRIN="the Quorrin executable", NO_FORM="Quorrin built without its form description")
