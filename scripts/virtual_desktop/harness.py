"""Drives the real programs on a virtual display, as a person at the screen would.

A `Desktop` starts Xvfb on a free display and openbox on it (so windows get real
frames, focus and the Alt+F4 binding), and on request a session bus of its own,
starts programs there, finds their windows, types and clicks with xdotool, takes
screenshots with ImageMagick and reads text off the screen with tesseract. Every
process it starts is ended on every way out: leaving the `with` block, an
exception, SIGTERM/SIGINT of the process using it, or that process's death by
SIGKILL. Then the kernel's parent-death signal ends each process the harness
started itself, and guard.py, under which a server that starts processes of its
own runs (a session bus, Sway, KWin), ends all of those (tests/e2e/test_harness.py
kills a test process to show it).

The end-to-end tests (tests/e2e/), the start script (scripts/start.sh, on a machine
without a display) and the start-up benchmark (bench/startup.py) all run the
programs on it.

Only the Python standard library is used. The external tools come from Debian's
packages: xvfb, openbox, xdotool, x11-utils (xprop, xwininfo), imagemagick,
tesseract-ocr; libX11 (through ctypes) asks a window to close when no window
manager runs; xrdb (x11-xserver-utils) announces a scaled desktop's density;
dbus-daemon (dbus) runs a session bus.
"""

from __future__ import annotations

import argparse
import atexit
import ctypes
import ctypes.util
import dataclasses
import itertools
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import unittest
import tempfile
import time
from typing import Callable, Optional, Sequence

TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "wmctrl", "xrdb", "import", "convert", "compare",
         "identify", "tesseract")


class HarnessError(AssertionError):
    """A step of the harness did not happen in time or failed; the message says which."""


class TimedOut(HarnessError):
    """What wait_for waited for did not happen in time."""


def missing_tools() -> list[str]:
    return [tool for tool in TOOLS if shutil.which(tool) is None]


def wait_for(what: str, probe: Callable[[], object], timeout: float = 10.0, interval: float = 0.05):
    """Calls `probe` until it returns something truthy and returns that; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimedOut(f"Timed out after {timeout:g} s waiting for {what}.")
        time.sleep(interval)


@dataclasses.dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    def centre(self) -> tuple[int, int]:
        return self.x + self.width // 2, self.y + self.height // 2

    def offset(self, dx: int, dy: int, width: int, height: int) -> "Rect":
        """The rectangle at (dx, dy) relative to this one's top left corner."""
        return Rect(self.x + dx, self.y + dy, width, height)


# Processes started by any Desktop in this test process, ended at exit.
_live: list[subprocess.Popen] = []

# Numbers the programs' output files, so that no run's output overwrites another's.
_runs = itertools.count(1)


def _die_with_parent() -> None:
    """Runs in each child before exec: the kernel ends it when this process dies,
    even by SIGKILL (a test runner's timeout), so no Xvfb or program is left over."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def _on_cpus(cpus: set[int]) -> Callable[[], None]:
    """A child's set-up before exec: as _die_with_parent, and kept to `cpus`."""
    def prepare() -> None:
        _die_with_parent()
        os.sched_setaffinity(0, cpus)
    return prepare


# A server that starts processes of its own (a session bus, a compositor) runs
# under guard.py, which ends all of them when it is ended or this process dies.
_GUARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "guard.py")
GUARD_GRACE = 2.0  # how long a guard gives its processes after SIGTERM before SIGKILL
_guards: set[subprocess.Popen] = set()


def guarded(command: Sequence[str]) -> list[str]:
    """`command` run under guard.py, for a Popen with preexec_fn=_die_with_parent (or
    _on_cpus) that is then passed to `guarding`."""
    return [sys.executable, "-I", "-S", _GUARD, str(os.getpid()), str(GUARD_GRACE), *command]


def guarding(process: subprocess.Popen) -> subprocess.Popen:
    """Notes a process started with `guarded`: it is ended with SIGTERM only, and given
    the time to end what it guards (a SIGKILL would leave that running)."""
    _guards.add(process)
    _live.append(process)
    return process


def _end(process: subprocess.Popen, grace: float = 3.0) -> None:
    if process in _guards:
        grace = max(grace, GUARD_GRACE + 5.0)
    if process.poll() is None:
        try:
            process.terminate()
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=grace)
        except ProcessLookupError:
            pass
    if process in _live:
        _live.remove(process)
    _guards.discard(process)


def _end_all() -> None:
    for process in reversed(list(_live)):
        _end(process, grace=1.0)


atexit.register(_end_all)


# The desktops and compositors entered and not yet finished, whose folders a
# signal leaves behind.
_open: list["Scoped"] = []


def _on_signal(signum, _frame):
    """Ends every process started here, names the folders left behind, and ends this
    process by the same signal, as if it had not been caught: a test runner then
    sees a test stopped by Ctrl+C or SIGTERM, not one more failure to carry on after
    (unittest records any exception a test raises, SystemExit included)."""
    _end_all()
    for scoped in _open:
        print(f"harness: stopped by {signal.Signals(signum).name}; the {type(scoped).__name__}'s files are kept "
              f"in {scoped.folder} (remove it when done)", file=sys.stderr, flush=True)
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


for _signal in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_signal, _on_signal)


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    name = ctypes.util.find_library("X11")
    if not name:
        raise HarnessError("libX11 was not found; install libx11-6 (scripts/deps.sh installs it with xdotool).")
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XSendEvent.restype = ctypes.c_int
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


def _parent_window(x11, display, window: int) -> int:
    """The window's parent: the root window, or the frame a window manager put it in."""
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return 0
    if children:
        x11.XFree(children)
    return parent.value


class Program:
    """A program started on the desktop; its output goes to files in the desktop's folder."""

    def __init__(self, desktop: "Desktop", args: Sequence[str], environment: Optional[dict[str, str]] = None,
                 cpus: Optional[set[int]] = None):
        # `cpus`: the processors the program and every thread it starts may run on.
        self.desktop = desktop
        self.args = list(args)
        name = os.path.basename(self.args[0])
        run = next(_runs)
        self.stdout_path = os.path.join(desktop.folder, f"{name}-{run}.out")
        self.stderr_path = os.path.join(desktop.folder, f"{name}-{run}.err")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(self.args, env={**desktop.env, **(environment or {})}, stdout=out,
                                            stderr=err,
                                            stdin=subprocess.DEVNULL,
                                            preexec_fn=_die_with_parent if cpus is None else _on_cpus(cpus))
        _live.append(self.process)

    @property
    def pid(self) -> int:
        return self.process.pid

    def output(self) -> str:
        parts = []
        for path in (self.stdout_path, self.stderr_path):
            with open(path, encoding="utf-8", errors="replace") as f:
                parts.append(f.read())
        return "".join(parts)

    def evidence(self, limit: int = 4000) -> str:
        """For a failure message: whether the program still runs or its exit code, and
        what it wrote (the last `limit` characters), with the files that hold all of it."""
        state = "still running" if self.running() else f"exit code {self.process.returncode}"
        output = self.output()
        if len(output) > limit:
            output = "..." + output[-limit:]
        return (f"{os.path.basename(self.args[0])} ({state}) wrote (all of it in {self.stdout_path} and "
                f"{self.stderr_path}):\n{output.rstrip() or '(nothing)'}")

    def wait(self, timeout: float = 10.0) -> int:
        """Waits for the program to end and returns its exit code."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{self.args[0]} did not end within {timeout:g} s.\n"
                               f"Its output:\n{self.output()}") from None

    def running(self) -> bool:
        return self.process.poll() is None

    def end(self) -> None:
        _end(self.process)


class Scoped:
    """What a virtual desktop or compositor shares: a context manager that runs
    start() on entry and stop() on every way out. Its `folder` (screenshots, logs,
    the programs' output) is removed after a clean run; after a failure (an
    exception out of start() or the `with` block, or finish(failed=True)), or
    always when E2E_KEEP is set, it is kept and its path printed on stderr."""

    folder: str
    # Whether entering names the folder on stderr, so that a run killed outright (a
    # test runner's time-out) still says where its evidence is.
    announce = True
    _finished = False

    def start(self) -> None:
        raise NotImplementedError

    def stop(self) -> None:
        raise NotImplementedError

    def finish(self, failed: bool) -> None:
        """Stops, then removes the folder, or keeps it and prints its path when `failed`
        or E2E_KEEP is set. Only the first call does anything."""
        if self._finished:
            return
        self._finished = True
        try:
            self.stop()
        finally:
            if self in _open:
                _open.remove(self)
            if failed:
                print(f"harness: a failure on this {type(self).__name__}; its logs, screenshots and the "
                      f"programs' output are kept in {self.folder} (remove it when done)", file=sys.stderr)
            elif os.environ.get("E2E_KEEP"):
                print(f"harness: E2E_KEEP is set; the {type(self).__name__}'s files are kept in {self.folder}",
                      file=sys.stderr)
            else:
                shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        _open.append(self)
        if self.announce:
            print(f"harness: this {type(self).__name__}'s logs, screenshots and the programs' output go to "
                  f"{self.folder}, removed once it ends cleanly", file=sys.stderr, flush=True)
        try:
            self.start()
        except BaseException:
            self.finish(failed=True)
            raise
        return self

    def __exit__(self, exc_type, exc, tb) -> None:
        self.finish(failed=exc_type is not None)


class Desktop(Scoped):
    """Xvfb with openbox (or with no window manager at all, for what a program must do
    by itself); a context manager that ends everything it started."""

    def __init__(self, width: int = 1024, height: int = 768, window_manager: bool = True,
                 dpi: Optional[int] = None, session_bus: bool = False, accessibility_off: bool = True,
                 folder_in: Optional[str] = None, announce: bool = True):
        # Screenshots, crops and the programs' output go to `folder`, made in
        # `folder_in` (the system's temporary folder when None); it is removed
        # after a clean run and kept (its path printed) otherwise, or always
        # when E2E_KEEP is set. With `announce` its path is printed on entry too. `dpi` is the density the desktop announces as
        # Xft.dpi, as GNOME and KDE do for a scaled screen (192 for 200 %).
        #
        # With `session_bus` the desktop is a session of its own, as a login has
        # one: a D-Bus session bus and a runtime folder (XDG_RUNTIME_DIR) that no
        # other program shares. Otherwise the programs use the caller's bus, if
        # any, and runtime folder (the desktop's folder when the caller has none).
        #
        # With `accessibility_off` (the tests' default) the programs start with
        # QT_ACCESSIBILITY=0 and NO_AT_BRIDGE=1, so no test waits for an AT-SPI bus.
        # Without it neither is set, and Qt decides as on any desktop: on when an
        # assistive technology has announced itself on the session bus.
        self.width = width
        self.height = height
        self.window_manager_wanted = window_manager
        self.dpi = dpi
        self.session_bus = session_bus
        self.accessibility_off = accessibility_off
        self.display: Optional[str] = None
        self.env: dict[str, str] = {}
        self.announce = announce
        self.folder = tempfile.mkdtemp(prefix="virtual-desktop-", dir=folder_in)
        self._server: Optional[subprocess.Popen] = None
        self._bus: Optional[subprocess.Popen] = None
        self._wm: Optional[subprocess.Popen] = None
        self._programs: list[Program] = []

    # -- life cycle ---------------------------------------------------------

    def start(self) -> None:
        missing = missing_tools()
        if self.session_bus and shutil.which("dbus-daemon") is None:
            missing.append("dbus-daemon")
        if missing:
            raise HarnessError("Missing tools for the virtual desktop: " + ", ".join(missing)
                               + ". Install them with scripts/deps.sh.")
        self._server, number = self._start_announcing(
            "Xvfb", ["Xvfb", "-displayfd", "{fd}", "-screen", "0", f"{self.width}x{self.height}x24",
                     "-nolisten", "tcp", "-noreset"], env=None)
        self._use_display(f":{int(number)}")
        if self.window_manager_wanted:
            with open(os.path.join(self.folder, "openbox.err"), "wb") as err:
                self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                            preexec_fn=_die_with_parent)
            _live.append(self._wm)
            wait_for("openbox to announce itself on the root window", self._window_manager_ready, timeout=15)
            self._wait_until_framing(timeout=15)
        if self.dpi is not None:
            # Xvfb runs with -noreset, so the resource stays when a client leaves.
            subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {self.dpi}\n", text=True, env=self.env,
                           check=True, timeout=10)

    def _use_display(self, display: str, xauthority: str = "") -> None:
        """Sets the environment in which programs and tools reach `display`, with the
        desktop's own session bus when it has one."""
        self.display = display
        not_inherited = ("DISPLAY", "XAUTHORITY", "NO_AT_BRIDGE") + (
            ("DBUS_SESSION_BUS_ADDRESS",) if self.session_bus else ())
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("QT_", "WAYLAND_")) and key not in not_inherited}
        self.env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb"})
        if xauthority:
            self.env["XAUTHORITY"] = xauthority
        if self.accessibility_off:
            self.env.update({"QT_ACCESSIBILITY": "0", "NO_AT_BRIDGE": "1"})
        if self.session_bus:
            runtime = os.path.join(self.folder, "runtime")
            os.mkdir(runtime, 0o700)
            self.env["XDG_RUNTIME_DIR"] = runtime
            # Services the bus starts on demand (the AT-SPI bus among them) get the
            # desktop's display and runtime folder; the guard ends them with the bus.
            self._bus, address = self._start_announcing(
                "dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], env=self.env,
                guard=True)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        else:
            self.env.setdefault("XDG_RUNTIME_DIR", self.folder)
        # In a sanitizer build, whole allocation stacks for the programs: Qt is
        # built without frame pointers, and only a whole stack names the Qt
        # function that tests/sanitizers/lsan.supp suppresses a leak of.
        if "ASAN_OPTIONS" in self.env:
            self.env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"

    @property
    def scale(self) -> float:
        """The desktop's scale factor: 1.0 at 96 dpi, 2.0 at 192."""
        return (self.dpi or 96) / 96

    def _start_announcing(self, name: str, args: list[str], env: Optional[dict[str, str]],
                          timeout: float = 15.0, guard: bool = False) -> tuple[subprocess.Popen, str]:
        """Starts a server that writes one line to a file descriptor once it is ready
        (Xvfb its display number, dbus-daemon its address; "{fd}" in `args` stands for
        that descriptor); returns the process and the line. Its messages go to
        <name>.err in the desktop's folder. With `guard` it runs under guard.py, for a
        server that starts processes of its own."""
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self.folder, f"{name}.err"), "wb") as err:
                command = [arg.replace("{fd}", str(write_end)) for arg in args]
                process = subprocess.Popen(guarded(command) if guard else command, env=env,
                                           pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=err, preexec_fn=_die_with_parent)
            if guard:
                guarding(process)
            else:
                _live.append(process)
            os.close(write_end)
            write_end = -1
            try:
                data = b""
                deadline = time.monotonic() + timeout
                while not data.endswith(b"\n"):
                    left = deadline - time.monotonic()
                    if left <= 0 or process.poll() is not None:
                        raise HarnessError(f"{name} did not start: " + self._file(f"{name}.err"))
                    ready, _, _ = select.select([read_end], [], [], left)
                    if ready:
                        chunk = os.read(read_end, 256)
                        if not chunk:
                            raise HarnessError(f"{name} closed the pipe it announces itself on: "
                                               + self._file(f"{name}.err"))
                        data += chunk
            except BaseException:
                _end(process)
                raise
            return process, data.decode().strip()
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def _window_manager_ready(self) -> bool:
        if self._wm.poll() is not None:
            raise HarnessError("openbox ended at start-up: " + self._file("openbox.err"))
        out = self.tool(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id #" in out

    def _wait_until_framing(self, timeout: float) -> None:
        """Maps a probe window and waits until the window manager has framed it.

        openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK) before
        it handles a single window. A window mapped in between has its map request
        taken in by openbox and then left waiting until some later event reaches it:
        on a first start, while fontconfig builds its caches, that is the rule, and a
        program's window stays unmapped for good. So the probe's map request may be
        left waiting too, and while the probe is unframed a property of the root
        window, which openbox listens to, is changed every 0.1 s: each change wakes
        openbox to handle what it has taken in. Once the probe is framed, openbox
        handles every map request as it comes."""
        x11 = _xlib()
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise HarnessError(f"Could not open the display {self.display} to see whether openbox frames windows.")
        try:
            root = x11.XDefaultRootWindow(display)
            probe = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
            x11.XStoreName(display, probe, b"virtual desktop probe")
            x11.XMapWindow(display, probe)
            nudge = x11.XInternAtom(display, b"_VIRTUAL_DESKTOP_PROBE", False)
            string = 31  # XA_STRING
            deadline = time.monotonic() + timeout
            while True:
                x11.XSync(display, False)
                if _parent_window(x11, display, probe) not in (0, root):
                    break
                if self._wm.poll() is not None:
                    raise HarnessError(f"openbox ended at start-up (exit code {self._wm.returncode}): "
                                       + self._file("openbox.err"))
                if time.monotonic() >= deadline:
                    raise HarnessError(f"openbox announced itself but framed no window within {timeout:g} s: "
                                       f"{self._process_state('openbox', self._wm)}. Its messages: "
                                       + self._file("openbox.err"))
                x11.XChangeProperty(display, root, nudge, string, 8, 0, b"1", 1)  # PropModeReplace
                x11.XFlush(display)
                time.sleep(0.1)
            x11.XDestroyWindow(display, probe)
            x11.XDeleteProperty(display, root, nudge)
            x11.XSync(display, False)
        finally:
            x11.XCloseDisplay(display)

    @staticmethod
    def _process_state(name: str, process: Optional[subprocess.Popen]) -> str:
        """What a server of the desktop is doing, for a failure message: its exit code,
        or its state and the kernel function it waits in."""
        if process is None:
            return f"{name} was not started"
        if process.poll() is not None:
            return f"{name} (pid {process.pid}) ended with exit code {process.returncode}"
        try:
            with open(f"/proc/{process.pid}/stat", encoding="utf-8") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{process.pid}/wchan", encoding="utf-8") as f:
                wchan = f.read().strip()
        except OSError:
            return f"{name} (pid {process.pid}) is running"
        states = {"R": "running", "S": "sleeping", "D": "waiting for the disk", "T": "stopped", "Z": "a zombie"}
        waiting = f" in {wchan}" if wchan and wchan != "0" else ""
        return f"{name} (pid {process.pid}) is {states.get(state, state)}{waiting}"

    def _file(self, name: str) -> str:
        try:
            with open(os.path.join(self.folder, name), encoding="utf-8", errors="replace") as f:
                return f.read().strip() or "(no output)"
        except OSError:
            return "(no output)"

    def stop(self) -> None:
        for program in reversed(self._programs):
            program.end()
        for process in (self._wm, self._bus, self._server):
            if process is not None:
                _end(process)
        self._programs.clear()

    # -- programs and windows -----------------------------------------------

    def run(self, *args: str, environment: Optional[dict[str, str]] = None) -> Program:
        """Starts a program on this desktop, with `environment` added to the desktop's."""
        program = Program(self, args, environment)
        self._programs.append(program)
        return program

    def tool(self, args: Sequence[str], check: bool = True, timeout: float = 10.0) -> str:
        """Runs an X tool on this display and returns its standard output."""
        try:
            done = subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                                  timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{' '.join(args)} did not finish within {timeout:g} s.") from None
        if check and done.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed with exit code {done.returncode}: "
                               f"{done.stderr.strip()}")
        return done.stdout

    def find_window(self, title: str, program: Optional[Program] = None, timeout: float = 15.0) -> int:
        """Waits for a visible window whose title is exactly `title` (of `program`, if given)."""
        pattern = "^" + re.escape(title) + "$"

        def probe():
            if program is not None and not program.running():
                raise HarnessError(f"{program.args[0]} ended (exit code {program.process.returncode}) "
                                   f"before its window \"{title}\" appeared. Its output:\n{program.output()}")
            args = ["xdotool", "search", "--all", "--onlyvisible", "--name", pattern]
            if program is not None:
                args[3:3] = ["--pid", str(program.pid)]
            ids = self.tool(args, check=False).split()
            return int(ids[0]) if ids else None

        try:
            return wait_for(f'the window "{title}"', probe, timeout=timeout)
        except TimedOut as error:
            raise HarnessError(f"{error} What the desktop shows: {self.describe_windows(title, program)} "
                               f"Its logs and the programs' output are in {self.folder}.") from None

    def window_manager(self) -> Optional[tuple[str, Optional[subprocess.Popen]]]:
        """The desktop's window manager, by name, and its process; None without one."""
        return ("openbox", self._wm) if self.window_manager_wanted else None

    def describe_windows(self, title: str, program: Optional[Program] = None) -> str:
        """For a failure message: the windows titled `title` (of `program`, if given),
        whether each is mapped and whether the window manager has framed it, and what
        the program and the window manager are doing."""
        parts = []
        if program is not None:
            state = "is running" if program.running() else f"ended with exit code {program.process.returncode}"
            parts.append(f"{os.path.basename(program.args[0])} (pid {program.pid}) {state}.")
        args = ["xdotool", "search", "--all", "--name", "^" + re.escape(title) + "$"]
        if program is not None:
            args[3:3] = ["--pid", str(program.pid)]
        windows = [int(word) for word in self.tool(args, check=False).split() if word.isdigit()]
        if not windows:
            parts.append(f'No window is titled "{title}".')
        for window in windows:
            info = self.tool(["xwininfo", "-children", "-id", str(window)], check=False)
            info += self.tool(["xwininfo", "-id", str(window)], check=False)

            def field(label: str) -> str:
                match = re.search(r"^\s*" + re.escape(label) + r":\s*(.+)$", info, re.MULTILINE)
                return match.group(1).strip() if match else "?"

            mapped = {"IsViewable": "mapped and viewable", "IsUnMapped": "not mapped",
                      "IsUnviewable": "mapped, but inside an unmapped window"}.get(field("Map State"),
                                                                                  field("Map State"))
            framed = ("not framed (its parent is the root window)" if "(the root window)" in field("Parent window id")
                      else f"framed (its parent is {field('Parent window id')})")
            parts.append(f'The window "{title}" ({window:#x}) exists, {field("Width")}x{field("Height")} at '
                         f'{field("Absolute upper-left X")},{field("Absolute upper-left Y")}: {mapped}, {framed}.')
        manager = self.window_manager()
        if manager is None:
            parts.append("No window manager runs.")
        else:
            parts.append(self._process_state(*manager) + ".")
        return " ".join(parts)

    def close_window(self, window: int) -> None:
        """Asks the window to close as a window manager's close button does, with a
        WM_DELETE_WINDOW message; works with no window manager running."""
        x11 = _xlib()
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise HarnessError(f"Could not open the display {self.display} to close window {window}.")
        try:
            event = _XEvent()
            event.xclient.type = 33  # ClientMessage
            event.xclient.window = window
            event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", False)
            event.xclient.format = 32
            event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", False)
            event.xclient.data[1] = 0  # CurrentTime
            if not x11.XSendEvent(display, window, False, 0, ctypes.byref(event)):
                raise HarnessError(f"Sending WM_DELETE_WINDOW to window {window} failed.")
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def window_gone(self, window: int) -> bool:
        done = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True)
        return done.returncode != 0 or b"Map State: IsViewable" not in done.stdout

    def client_rect(self, window: int) -> Rect:
        """The window's client area in screen coordinates."""
        info = self.tool(["xwininfo", "-id", str(window)])
        values = {}
        for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                           ("width", "Width"), ("height", "Height")):
            match = re.search(r"^\s*" + re.escape(label) + r":\s*(-?\d+)", info, re.MULTILINE)
            if not match:
                raise HarnessError(f"xwininfo gave no {label} for window {window}:\n{info}")
            values[key] = int(match.group(1))
        return Rect(**values)

    def frame_extents(self, window: int, timeout: float = 5.0) -> tuple[int, int, int, int]:
        """The window manager's frame around the window: left, right, top, bottom."""
        def probe():
            out = self.tool(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False)
            match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
            return tuple(int(v) for v in match.groups()) if match else None
        return wait_for(f"the frame extents of window {window}", probe, timeout=timeout)

    def outer_rect(self, window: int) -> Rect:
        """The whole window, frame and title bar included, in screen coordinates."""
        client = self.client_rect(window)
        left, right, top, bottom = self.frame_extents(window)
        return Rect(client.x - left, client.y - top, client.width + left + right,
                    client.height + top + bottom)

    def wait_settled(self, window: int, timeout: float = 10.0) -> Rect:
        """Waits until the window's outer rectangle stays put for a moment and returns it."""
        last: list[Optional[Rect]] = [None]
        stable_since = [time.monotonic()]

        def probe():
            rect = self.outer_rect(window)
            now = time.monotonic()
            if rect != last[0]:
                last[0] = rect
                stable_since[0] = now
                return None
            return rect if now - stable_since[0] >= 0.4 else None

        return wait_for(f"window {window} to stop moving", probe, timeout=timeout)

    def active_window(self) -> Optional[int]:
        out = self.tool(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def activate(self, window: int) -> None:
        self.tool(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        wait_for(f"window {window} to become active", lambda: self.active_window() == window)

    def close_with_keys(self, program: Program, window: int, *keys: str) -> int:
        """Activates the window, presses the keys (alt+F4) and returns the program's exit code."""
        self.activate(window)
        self.key(*keys)
        try:
            return program.wait(timeout=10)
        except HarnessError:
            # On a loaded machine a synthetic key pressed just after the
            # window manager activated the window has, rarely, never arrived.
            # When the window is still shown and active, nothing was closed:
            # press the keys once more and say so. A program that ignores the
            # keys, or hangs after its window has gone, still fails.
            if self.window_gone(window) or self.active_window() != window:
                raise
            print(f"harness: {' '.join(keys)} left window {window} open for 10 s; pressing again",
                  file=sys.stderr)
            self.activate(window)
            self.key(*keys)
            return program.wait(timeout=10)

    # -- input ----------------------------------------------------------------

    def key(self, *keys: str) -> None:
        """Presses keys (xdotool names such as Tab, shift+Tab, Return, alt+F4) in turn."""
        self.tool(["xdotool", "key", "--delay", "30", *keys])
        self.settle()

    def type(self, text: str) -> None:
        self.tool(["xdotool", "type", "--delay", "15", text], timeout=30 + len(text) * 0.1)
        self.settle()

    def click(self, x: int, y: int, button: int = 1) -> None:
        # No --sync: it waits for a motion that never comes when the pointer is
        # there already. The server handles the move before the click anyway.
        self.tool(["xdotool", "mousemove", str(x), str(y), "click", str(button)])
        self.settle()

    def settle(self, seconds: float = 0.25) -> None:
        """Gives the program a moment to handle input and repaint."""
        time.sleep(seconds)

    # -- the screen -----------------------------------------------------------

    def screenshot(self, path: Optional[str] = None) -> str:
        path = path or os.path.join(self.folder, f"screen-{time.monotonic_ns()}.png")
        self.tool(["import", "-window", "root", path], timeout=20)
        return path

    def save_area(self, rect: Rect, path: str, margin: int = 8) -> str:
        """Saves the screen area `rect`, widened by `margin` on every side, in colour."""
        shot = self.screenshot()
        x, y = max(rect.x - margin, 0), max(rect.y - margin, 0)
        width = min(rect.width + 2 * margin, self.width - x)
        height = min(rect.height + 2 * margin, self.height - y)
        self.tool(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", path], timeout=20)
        return path

    def grab(self, rect: Rect) -> str:
        """Saves exactly the screen area `rect`, in colour, and returns the file."""
        return self.save_area(rect, os.path.join(self.folder, f"grab-{time.monotonic_ns()}.png"), margin=0)

    def differing_pixels(self, first: str, second: str) -> int:
        """How many pixels differ between two images of the same size."""
        done = subprocess.run(["compare", "-metric", "AE", first, second, "null:"],
                              capture_output=True, text=True, timeout=20)
        if done.returncode not in (0, 1):
            raise HarnessError(f"compare failed on {first} and {second}: {done.stderr.strip()}")
        return int(float(done.stderr.split()[0]))

    def pixels(self, rect: Rect) -> list[list[tuple[int, int, int]]]:
        """The screen area `rect` as rows of (red, green, blue)."""
        shot = self.screenshot()
        done = subprocess.run(["convert", shot, "-crop", f"{rect.width}x{rect.height}+{rect.x}+{rect.y}",
                               "+repage", "ppm:-"], capture_output=True, timeout=20)
        if done.returncode != 0:
            raise HarnessError(f"convert could not crop {rect} from {shot}: {done.stderr.decode().strip()}")
        # Binary PPM: "P6", width, height, maximum value, one whitespace, then RGB bytes.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", done.stdout)
        if not header:
            raise HarnessError(f"convert gave no PPM image for {rect}")
        width, height = int(header.group(1)), int(header.group(2))
        data = done.stdout[header.end():]
        return [[tuple(data[3 * (y * width + x):3 * (y * width + x) + 3]) for x in range(width)]
                for y in range(height)]

    def colour_count(self, image: str) -> int:
        """How many distinct colours an image holds."""
        return int(self.tool(["identify", "-format", "%k", image]).strip())

    def crop(self, rect: Rect, path: Optional[str] = None, scale: int = 4) -> str:
        """Saves the screen area `rect`, enlarged `scale` times in grey, for reading."""
        shot = self.screenshot()
        path = path or os.path.join(self.folder, f"crop-{time.monotonic_ns()}.png")
        self.tool(["convert", shot, "-crop", f"{rect.width}x{rect.height}+{rect.x}+{rect.y}", "+repage",
                   "-colorspace", "Gray", "-filter", "Lanczos", "-resize", f"{scale * 100}%",
                   "-bordercolor", "white", "-border", "20", path], timeout=20)
        return path

    def read_text(self, rect: Rect, allowed: Optional[str] = None, block: bool = False) -> str:
        """The text a person reads in the screen area `rect`, by OCR: one line, or a
        block of lines (joined by single spaces) when `block` is set."""
        image = self.crop(rect)
        args = ["tesseract", image, "stdout", "--psm", "6" if block else "7"]
        if allowed:
            args += ["-c", f"tessedit_char_whitelist={allowed}"]
        text = self.tool(args, timeout=30)
        return " ".join(text.split())

    def wait_for_text(self, rect: Rect, expected: str, allowed: Optional[str] = None,
                      timeout: float = 10.0) -> str:
        """Waits until OCR of `rect` reads `expected`; fails with what it read last."""
        seen = [""]

        def probe():
            seen[0] = self.read_text(rect, allowed)
            return seen[0] == expected

        try:
            wait_for(f'the screen to read "{expected}"', probe, timeout=timeout, interval=0.2)
        except HarnessError:
            raise HarnessError(f'Expected to read "{expected}" at {rect}, read "{seen[0]}" '
                               f"(screenshots in {self.folder}).") from None
        return seen[0]


def run_outside_desktop(executable: str, environment: dict[str, Optional[str]],
                        timeout: float = 20.0) -> subprocess.CompletedProcess:
    """Runs a program with this process's environment changed as given (None removes a
    variable), with no desktop of the harness's, and returns what it did."""
    env = {key: value for key, value in os.environ.items() if not key.startswith("QT_")}
    for key, value in environment.items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    try:
        return subprocess.run([executable], env=env, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent)
    except subprocess.TimeoutExpired:
        raise HarnessError(f"{executable} did not end within {timeout:g} s without a display.") from None


class Session:
    """One running program whose main window, titled `title`, is found and settled."""

    def __init__(self, desktop: Desktop, executable: str, title: str = "Form1",
                 environment: Optional[dict[str, str]] = None):
        self.desktop = desktop
        self.program = desktop.run(executable, environment=environment)
        self.window = desktop.find_window(title, self.program)
        self.outer = desktop.wait_settled(self.window)

    def close(self, *keys: str) -> int:
        """Activates the window, presses the keys and returns the program's exit code."""
        return self.desktop.close_with_keys(self.program, self.window, *keys)


def _problems(result: Optional[unittest.TestResult]) -> int:
    return len(result.failures) + len(result.errors) if result is not None else 0


class SharedTestCase(unittest.TestCase):
    """Tests sharing a desktop or compositor (a Scoped) that the class starts with
    `share` in setUpClass and that ends after the last of them. When any of them
    fails, or the class's set-up does, its folder is kept and its path printed."""

    _any_failed = False

    @classmethod
    def share(cls, scoped):
        """Starts `scoped` for the whole class and returns it."""
        scoped.__enter__()  # a failed start keeps the folder itself
        cls.addClassCleanup(cls._finish_shared, scoped)
        return scoped

    @classmethod
    def _finish_shared(cls, scoped: Scoped) -> None:
        # unittest marks a class whose setUpClass raised, before running its cleanups.
        scoped.finish(failed=cls._any_failed or getattr(cls, "_classSetupFailed", False))

    def run(self, result=None):
        before = _problems(result)
        result = super().run(result)
        if _problems(result) > before:  # a failure or error of this test or one of its subtests
            type(self)._any_failed = True
        return result


class DesktopTestCase(SharedTestCase):
    """Tests sharing one virtual desktop, started before the first and stopped after the last."""

    desktop: Desktop

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.share(Desktop())

    def assertClientScaled(self, desktop: Desktop, window: int, stored_outer: Rect) -> None:
        """The window's client area must be what remains of the stored outer bounds,
        scaled by the desktop's scale, inside the window manager's frame (which is in
        screen pixels), give or take the rounding of that frame to the form's pixels."""
        scale = desktop.scale
        left, right, top, bottom = desktop.frame_extents(window)
        expected = Rect(round(stored_outer.x * scale) + left, round(stored_outer.y * scale) + top,
                        round(stored_outer.width * scale) - left - right,
                        round(stored_outer.height * scale) - top - bottom)
        client = desktop.client_rect(window)
        for field in ("x", "y", "width", "height"):
            self.assertLessEqual(abs(getattr(client, field) - getattr(expected, field)), 2 * scale,
                                 f"client area {field} at {desktop.dpi} dpi: {client}, expected {expected}")

    def assertNoPlatformStartFails(self, executable: str) -> None:
        """Without a display, or on a Qt platform that does not exist, the program must
        end with exit code 1 (no abort, no core dump) after one line on stderr that
        names it, says what failed and what to do."""
        name = os.path.basename(executable)
        cases = {
            "no display": ({"DISPLAY": None, "WAYLAND_DISPLAY": None}, ("no display", "DISPLAY", "WAYLAND_DISPLAY")),
            "a display that does not answer": ({"DISPLAY": ":99999", "WAYLAND_DISPLAY": None},
                                               ('":99999"', "could not be opened", "DISPLAY")),
            "an unknown platform": ({"QT_QPA_PLATFORM": "nonesuch"}, ('"nonesuch"', "QT_QPA_PLATFORM", "xcb")),
        }
        for case, (environment, expected) in cases.items():
            with self.subTest(case=case):
                done = run_outside_desktop(executable, environment)
                self.assertEqual(done.returncode, 1, f"exit code; stderr: {done.stderr!r}")
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, f"one line on stderr, got {done.stderr!r}")
                self.assertTrue(lines[0].startswith(f"{name}: cannot start: "), lines[0])
                for part in expected:
                    self.assertIn(part, lines[0])
                self.assertNotIn("Reinstalling", lines[0])
                self.assertEqual(done.stdout, "")

    def assertStartupFails(self, executable: str, *expected: str) -> None:
        """The program must show the "Application Error" box holding each expected text,
        open no window of its own, and end with exit code 1 once the box is confirmed."""
        program = self.desktop.run(executable)
        box = self.desktop.find_window("Application Error", program)
        text = self.desktop.read_text(self.desktop.client_rect(box), block=True)
        for part in expected:
            self.assertIn(part, text, f"the error box should mention {part!r}")
        self.assertEqual(self.desktop.tool(["xdotool", "search", "--name", "^Form1$"], check=False).strip(), "",
                         "no window may open when the form cannot be created")
        self.desktop.activate(box)
        self.desktop.key("Return")
        self.assertEqual(program.wait(timeout=10), 1, program.evidence())


def run_tests(description: str, module: dict, **executables: str) -> None:
    """The command line of an end-to-end test script: one required option per
    executable (QUORRIN becomes --quorrin, NO_FORM --no-form), its absolute path
    set as the module's global of that name, then unittest's own options."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    for name, help_text in executables.items():
        parser.add_argument("--" + name.lower().replace("_", "-"), dest=name, required=True, help=help_text)
    args, rest = parser.parse_known_args()
    for name in executables:
        module[name] = os.path.abspath(getattr(args, name))
    unittest.main(module=module["__name__"], argv=[sys.argv[0], *rest], verbosity=2)
