"""KWin, KDE Plasma's compositor, as the window manager of an X display (XWayland).

KWin runs on a virtual output with XWayland and decorates X windows with its own
title bar and border. It frames a window in several steps and may publish the
frame's extents before or after it places the window, so it shows whether a
program keeps its stored place whenever the extents arrive; openbox always sends
them in the same order.

kwin_wayland carries a file capability that a container refuses to execute; a
copy of the binary, which has none, runs. KWin runs on a session bus of its own
(dbus-run-session), as in a Plasma session: without one it takes other paths when
it frames a window. It learns its X display only once XWayland is up, so a small
session script that KWin starts writes DISPLAY and XAUTHORITY to a file.
kwin-wayland and dbus come from Debian's packages, which scripts/deps.sh installs.
"""

from __future__ import annotations

import os
import shutil
import subprocess
from typing import Optional

import harness

TOOLS = ("kwin_wayland", "dbus-run-session")


class KWinDesktop(harness.Desktop):
    """KWin with XWayland on a virtual output; programs and tools reach its X display.
    A context manager that ends KWin, XWayland and the session bus on every way out,
    and the harness's guard ends them when the test process dies, even by SIGKILL."""

    def __init__(self, width: int = 1024, height: int = 768):
        super().__init__(width, height)
        self._kwin: Optional[subprocess.Popen] = None

    def window_manager(self) -> Optional[tuple[str, Optional[subprocess.Popen]]]:
        return "KWin (its guard)", self._kwin

    def start(self) -> None:
        missing = [tool for tool in TOOLS + harness.TOOLS if shutil.which(tool) is None]
        if missing:
            raise harness.HarnessError("Missing tools for the KWin end-to-end test: " + ", ".join(missing)
                                       + ". Install them with scripts/deps.sh (package kwin-wayland).")
        # XWayland's sockets go where every X server's do; KWin 6 leaves the folder to
        # the system, and a fresh /tmp has none.
        sockets = "/tmp/.X11-unix"
        if not os.path.isdir(sockets):
            try:
                os.mkdir(sockets)
                os.chmod(sockets, 0o1777)
            except OSError as error:
                raise harness.HarnessError(f"KWin's XWayland needs the folder {sockets}, which could not be "
                                           f"made ({error}); make it (mode 1777) as root.") from None
        binary = os.path.join(self.folder, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), binary)  # the copy has no file capability
        os.chmod(binary, 0o755)
        runtime = os.path.join(self.folder, "kwin-runtime")
        os.mkdir(runtime, 0o700)
        found = os.path.join(self.folder, "display")
        session = os.path.join(self.folder, "session")
        with open(session, "w", encoding="utf-8") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" > "{found}.part"\n'
                    f'mv "{found}.part" "{found}"\nexec sleep infinity\n')
        os.chmod(session, 0o755)
        # KDE_DEBUG: a crash ends KWin with its own report instead of starting KDE's
        # crash dialog.
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                       "XDG_RUNTIME_DIR": runtime, "KDE_DEBUG": "1"}
        command = ["dbus-run-session", "--", binary, "--virtual", "--xwayland",
                   "--width", str(self.width), "--height", str(self.height), "--exit-with-session", session]
        # dbus-run-session's bus, KWin and XWayland do not get the parent-death
        # signal; the harness's guard ends them all when it is ended or the test
        # process dies, however it dies.
        with open(os.path.join(self.folder, "kwin.log"), "wb") as log:
            self._kwin = harness.guarding(subprocess.Popen(
                harness.guarded(command), env=environment, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, preexec_fn=harness._die_with_parent))

        def display_known():
            if self._kwin.poll() is not None:
                raise harness.HarnessError(f"KWin ended at start-up (exit code {self._kwin.returncode}): "
                                           + self._file("kwin.log")[-3000:])
            if not os.path.exists(found):
                return None
            with open(found, encoding="utf-8") as f:
                lines = f.read().split("\n")
            return lines[0], lines[1] if len(lines) > 1 else ""

        display, xauthority = harness.wait_for("KWin's XWayland display", display_known, timeout=60)
        if not display:
            raise harness.HarnessError("KWin started its session without an X display: is XWayland "
                                       "(package xwayland) installed? " + self._file("kwin.log")[-3000:])
        self._use_display(display, xauthority)
        harness.wait_for("KWin to manage the X display", self._window_manager_ready, timeout=30)

    def _window_manager_ready(self) -> bool:
        if self._kwin.poll() is not None:
            raise harness.HarnessError("KWin ended at start-up: " + self._file("kwin.log")[-3000:])
        out = self.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id #" in out

    def stop(self) -> None:
        super().stop()  # the programs
        if self._kwin is not None:
            harness._end(self._kwin)  # the guard ends the bus, KWin and XWayland
            self._kwin = None
