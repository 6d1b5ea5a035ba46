"""Quorrin and Mabble as a screen reader meets them: the real executables on a virtual
display with Qt's AT-SPI bridge on, their accessible trees and events read through
AT-SPI, the way Orca reads them.

Usage (Debian's python3, which has the AT-SPI bindings; a session bus of its own):
    dbus-run-session -- /usr/bin/python3 test_accessibility.py --quorrin PATH --mabble PATH
"""

from __future__ import annotations

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import atspi_tree  # noqa: E402
import harness  # noqa: E402
from atspi_tree import Atspi  # noqa: E402

QUORRIN = ""
MABBLE = ""


def of_role(nodes, role) -> list:
    return [node for node in nodes if node.get_role() == role]


def targets(node, relation: Atspi.RelationType) -> list:
    nick = relation.value_nick
    return [target for kind, target in atspi_tree.relations(node) if kind == nick]


class AccessibilityTest(harness.DesktopTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        atspi_tree.make_accessible(cls.desktop)
        # Name changes, as a screen reader registers for them: Qt's bridge sends
        # only the events some listener asked for.
        cls.name_changes = []
        cls.listener = Atspi.EventListener.new(cls.name_changes.append)
        cls.listener.register("object:property-change:accessible-name")
        # Announcements (Qt 6.8 on), which a screen reader speaks as they come.
        cls.announcements = []
        cls.announcement_listener = Atspi.EventListener.new(cls.announcements.append)
        cls.announcement_listener.register("object:announcement")

    @classmethod
    def tearDownClass(cls):
        cls.listener.deregister("object:property-change:accessible-name")
        cls.announcement_listener.deregister("object:announcement")
        super().tearDownClass()

    def start(self, executable: str, name: str):
        session = harness.Session(self.desktop, executable)
        self.addCleanup(session.program.end)
        app = atspi_tree.find_application(name, session.program)
        frames = of_role(atspi_tree.children(app), Atspi.Role.FRAME)
        self.assertEqual([frame.get_name() for frame in frames], ["Form1"],
                         "the application should show one window, a frame named by the form's caption:\n"
                         + atspi_tree.dump(app))
        return session, app, frames[0]

    def test_quorrin_names_and_roles(self):
        session, app, frame = self.start(QUORRIN, "Quorrin")
        tree = atspi_tree.dump(app)
        nodes = list(atspi_tree.walk(frame))

        self.assertEqual(of_role(nodes, Atspi.Role.FRAME), [frame],
                         "the bevels should not appear as frames:\n" + tree)
        edits = of_role(nodes, Atspi.Role.TEXT)
        self.assertEqual([edit.get_name() for edit in edits], ["Input", "Expression"], tree)
        for edit in edits:
            with self.subTest(edit=edit.get_name()):
                labels = targets(edit, Atspi.RelationType.LABELLED_BY)
                self.assertEqual([(label.get_role(), label.get_name()) for label in labels],
                                 [(Atspi.Role.LABEL, edit.get_name())], tree)
                self.assertEqual(targets(labels[0], Atspi.RelationType.LABEL_FOR), [edit], tree)
        self.assertEqual([b.get_name() for b in of_role(nodes, Atspi.Role.PUSH_BUTTON)], ["Evaluate"], tree)
        self.assertEqual([s.get_name() for s in of_role(nodes, Atspi.Role.STATUS_BAR)], ["    result"], tree)
        self.assertEqual([label.get_name() for label in of_role(nodes, Atspi.Role.LABEL)], ["Input", "Expression"],
                         tree)
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_quorrin_verdict_changes_are_announced(self):
        session, app, frame = self.start(QUORRIN, "Quorrin")
        nodes = list(atspi_tree.walk(frame))
        verdict = of_role(nodes, Atspi.Role.STATUS_BAR)[0]
        button = of_role(nodes, Atspi.Role.PUSH_BUTTON)[0]
        self.desktop.activate(session.window)
        atspi_tree.pump(0.3)
        self.name_changes.clear()

        def expect_announcement(caption: str) -> None:
            def probe():
                atspi_tree.pump()
                return any(event.source == verdict and event.source.get_name() == caption
                           for event in self.name_changes)
            try:
                harness.wait_for(f'a name change of the verdict to "{caption}"', probe, timeout=10)
            except harness.HarnessError:
                seen = [(event.source.get_role_name(), event.source.get_name()) for event in self.name_changes]
                self.fail(f'no name-change event of the verdict to "{caption}"; events seen: {seen}')
            self.name_changes.clear()

        # The keyboard as before: the input has the focus, Tab twice reaches the button.
        self.desktop.key("Tab", "Tab", "Return")
        expect_announcement("ACCEPTED")
        self.desktop.key("shift+Tab")
        self.desktop.type("x")
        expect_announcement("    result")
        # A click where AT-SPI says the button is.
        box = Atspi.Component.get_extents(button, Atspi.CoordType.SCREEN)
        self.desktop.click(box.x + box.width // 2, box.y + box.height // 2)
        expect_announcement("REJECTED")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_quorrin_verdict_is_spoken_after_evaluate(self):
        session, app, frame = self.start(QUORRIN, "Quorrin")
        qt = tuple(int(part) for part in app.get_toolkit_version().split(".")[:2])
        if qt < (6, 8):
            self.skipTest(f"Qt {app.get_toolkit_version()} has no announcement event; "
                          "a screen reader gets the verdict's name changes only")
        verdict = of_role(list(atspi_tree.walk(frame)), Atspi.Role.STATUS_BAR)[0]
        self.desktop.activate(session.window)
        atspi_tree.pump(0.3)
        self.announcements.clear()

        def spoken() -> list:
            atspi_tree.pump()
            return [(event.source == verdict, str(event.any_data)) for event in self.announcements]

        # Evaluate from the keyboard: Tab twice from the input reaches the button.
        self.desktop.key("Tab", "Tab", "Return")
        harness.wait_for('an announcement of "ACCEPTED"', lambda: (True, "ACCEPTED") in spoken(), timeout=10)
        self.assertEqual(spoken(), [(True, "ACCEPTED")], "one announcement, from the verdict")
        received = [(e.type, e.source.get_role_name(), e.any_data, e.detail1) for e in self.announcements]
        print(f"\nannouncement received (type, source, text, politeness): {received}")
        # Typing brings the neutral caption back, unannounced.
        self.announcements.clear()
        self.desktop.key("shift+Tab")
        self.desktop.type("x")

        def neutral() -> bool:
            atspi_tree.pump()
            return verdict.get_name() == "    result"
        harness.wait_for("the neutral caption", neutral, timeout=10)
        atspi_tree.pump(0.5)
        self.assertEqual(spoken(), [], "editing should announce nothing")
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())

    def test_mabble_is_one_empty_window(self):
        session, app, frame = self.start(MABBLE, "Mabble")
        below = list(atspi_tree.walk(frame))[1:]
        self.assertEqual({node.get_role_name() for node in below}, {"filler"},
                         "the empty window should hold nothing but its client area:\n" + atspi_tree.dump(app))
        self.assertEqual(session.close("alt+F4"), 0, session.program.evidence())


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), QUORRIN="the Quorrin executable", MABBLE="the Mabble executable")
