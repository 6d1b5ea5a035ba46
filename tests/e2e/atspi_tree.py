"""Reads a running program's accessible tree through AT-SPI, as a screen reader does.

As a module: `find_application`, `describe` and `dump` for the accessibility test.
As a script it starts a program on a virtual desktop (see harness.py) with Qt's AT-SPI
bridge on and prints the program's tree:

    dbus-run-session -- /usr/bin/python3 tests/e2e/atspi_tree.py build/evaluator/Quorrin

It needs Debian's GObject introspection data for AT-SPI (gir1.2-atspi-2.0 with
python3-gi, which python3-pyatspi brings), so it runs under Debian's own
/usr/bin/python3, inside a session bus of its own (dbus-run-session, package dbus);
at-spi2-core provides the accessibility bus that the bus starts on demand.
"""

from __future__ import annotations

import argparse
import os
import sys
import time
from typing import Iterator, Optional

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib
except (ImportError, ValueError) as error:
    raise ImportError(f"{sys.executable} cannot load the AT-SPI bindings ({error}). Install Debian's python3-gi "
                      "and gir1.2-atspi-2.0 (scripts/deps.sh does) and run this with /usr/bin/python3.") from None

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402

# What a program needs in its environment for Qt's AT-SPI bridge to talk on the
# session bus although no assistive technology announced itself.
ACCESSIBLE_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
# The harness switches accessibility off for the other end-to-end tests.
INACCESSIBLE_KEYS = ("QT_ACCESSIBILITY", "NO_AT_BRIDGE")


def make_accessible(desktop: harness.Desktop) -> None:
    """Programs that `desktop` starts from now on have the AT-SPI bridge on."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise harness.HarnessError("No session bus: run this under dbus-run-session (package dbus).")
    for key in INACCESSIBLE_KEYS:
        desktop.env.pop(key, None)
    desktop.env.update(ACCESSIBLE_ENV)


def pump(seconds: float = 0.0) -> None:
    """Lets AT-SPI deliver what has arrived (events), for at least `seconds`."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.02)


def applications() -> Iterator[Atspi.Accessible]:
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            yield app


def find_application(name: str, program: Optional[harness.Program] = None, timeout: float = 20.0,
                     has_window: bool = True) -> Atspi.Accessible:
    """Waits until an application called `name` is registered (and, with `has_window`,
    shows a window) and returns it. An application registers a little after its window
    appears, so this polls."""
    def probe():
        if program is not None and not program.running():
            raise harness.HarnessError(f"{program.args[0]} ended (exit code {program.process.returncode}) "
                                       f"before it registered with AT-SPI. Its output:\n{program.output()}")
        for app in applications():
            try:
                if app.get_name() == name and (not has_window or app.get_child_count() > 0):
                    return app
            except GLib.Error:
                continue  # an application that went away meanwhile
        return None

    try:
        return harness.wait_for(f'the application "{name}" on the accessibility bus', probe, timeout=timeout,
                                interval=0.2)
    except harness.HarnessError:
        seen = []
        for app in applications():
            try:
                seen.append(app.get_name())
            except GLib.Error:
                pass
        raise harness.HarnessError(
            f'No application "{name}" with a window registered with AT-SPI within {timeout:g} s; registered: '
            f"{seen or 'none'}. Is at-spi2-core installed and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 set?") from None


def children(node: Atspi.Accessible) -> list[Atspi.Accessible]:
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def relations(node: Atspi.Accessible) -> list[tuple[str, Atspi.Accessible]]:
    """(relation name, target) pairs: ("labelled-by", the label) and the like."""
    found = []
    for relation in node.get_relation_set() or []:
        kind = Atspi.RelationType(relation.get_relation_type()).value_nick
        for i in range(relation.get_n_targets()):
            found.append((kind, relation.get_target(i)))
    return found


def describe(node: Atspi.Accessible) -> str:
    """One line: role, "name", the text of a text object, its relations."""
    line = f'{node.get_role_name()} "{node.get_name()}"'
    if "EditableText" in node.get_interfaces():
        line += f' text "{Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))}"'
    for kind, target in relations(node):
        line += f' {kind} {target.get_role_name()} "{target.get_name()}"'
    return line


def dump(node: Atspi.Accessible, depth: int = 0) -> str:
    """The tree under `node`, one object a line, indented two spaces a level."""
    lines = ["  " * depth + describe(node)]
    for child in children(node):
        lines.append(dump(child, depth + 1))
    return "\n".join(lines)


def walk(node: Atspi.Accessible) -> Iterator[Atspi.Accessible]:
    yield node
    for child in children(node):
        yield from walk(child)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program", help="the executable to start (Quorrin or Mabble)")
    parser.add_argument("--name", help="its application name on the bus (default: the file name)")
    args = parser.parse_args()
    executable = os.path.abspath(args.program)
    name = args.name or os.path.basename(executable)
    if not os.access(executable, os.X_OK):
        parser.error(f"{executable} is not an executable program; build it first (scripts/build.sh).")
    with harness.Desktop() as desktop:
        make_accessible(desktop)
        program = desktop.run(executable)
        desktop.find_window("Form1", program)
        app = find_application(name, program)
        pump(0.5)  # let the window settle before reading
        print(dump(app))
    return 0


if __name__ == "__main__":
    sys.exit(main())
