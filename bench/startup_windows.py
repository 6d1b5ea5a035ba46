#!/usr/bin/env python3
"""Runs the Windows start-up rounds for bench/startup-windows.sh and prints the table.

On a desktop of its own (Xvfb with openbox: tests/windows/wine_desktop.py, which
the end-to-end tests under Wine run on too) and a Wine prefix kept running by a
persistent wineserver (`wineserver -p`), so that no start pays for the server or
the prefix's first boot. Each round starts every program once, one at a time,
in an order shuffled anew for the round; the first round only warms the caches
up and is dropped.

One start: just before `wine PROGRAM.exe` is started, the watcher has selected
SubstructureNotify on the root window, so it hears of every top-level X window
mapped from then on. Wine's X11 driver is unmanaged in the prefix (Wine draws
the frame, openbox does not reparent), so the program's main window is a child
of the root: the time is that of the MapNotify of the first window titled
"Form1", stamped with CLOCK_MONOTONIC as the event is taken from the
connection. Nothing is polled but the X connection, in select(). The window is
then asked to close (WM_DELETE_WINDOW, which Wine turns into WM_CLOSE) and the
program is waited for.

    startup_windows.py --prefix DIR [--rounds N] [--seed N] [--gap-ms N] [--raw FILE]
                       NAME=EXE... --plain NAME
"""

from __future__ import annotations

import argparse
import csv
import ctypes
import os
import random
import select
import signal
import statistics
import subprocess
import sys
import time
from pathlib import Path

# The desktop of the end-to-end tests under Wine.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "windows"))
import wine_desktop  # noqa: E402

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CLIENT_MESSAGE = 33


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("xclient", XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


def xlib():
    try:
        x11 = ctypes.CDLL("libX11.so.6")
    except OSError as error:
        raise SystemExit(f"startup_windows.py: libX11 could not be loaded ({error}); install libx11-6 "
                         "(scripts/deps.sh wine-desktop brings it with xdotool).")
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    return x11


# A window gone between its map and the reading of its name is no error here.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


class Watcher:
    """The X connection that hears of windows being mapped on the root."""

    def __init__(self, display_name: str):
        self.x11 = xlib()
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise SystemExit(f"startup_windows.py: could not open the X display {display_name}; did Xvfb start?")
        self.x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
        self.root = self.x11.XDefaultRootWindow(self.display)
        self.x11.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x11.XSync(self.display, 0)
        self.fd = self.x11.XConnectionNumber(self.display)
        self.protocols = self.x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self.delete = self.x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)

    def drain(self):
        event = XEvent()
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, ctypes.byref(event))

    def name(self, window: int) -> str:
        text = ctypes.c_char_p()
        if not self.x11.XFetchName(self.display, window, ctypes.byref(text)) or not text.value:
            return ""
        value = text.value.decode(errors="replace")
        self.x11.XFree(text)
        return value

    def wait_for_map(self, title: str, process: subprocess.Popen, timeout: float) -> tuple[float, int]:
        """The monotonic time of the map of the first window titled `title`, and the window."""
        deadline = time.monotonic() + timeout
        event = XEvent()
        while True:
            while self.x11.XPending(self.display):
                self.x11.XNextEvent(self.display, ctypes.byref(event))
                stamp = time.monotonic()
                if event.type == MAP_NOTIFY and self.name(event.xmap.window) == title:
                    return stamp, event.xmap.window
            if process.poll() is not None:
                raise SystemExit(f"startup_windows.py: {process.args[-1]} ended (exit {process.returncode}) before "
                                 f"showing a window titled {title}; run it under wine by hand to see why.")
            left = deadline - time.monotonic()
            if left <= 0:
                raise SystemExit(f"startup_windows.py: {process.args[-1]} showed no window titled {title} in "
                                 f"{timeout:g} s; run it under wine by hand to see why.")
            select.select([self.fd], [], [], min(left, 0.5))

    def close(self, window: int):
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.protocols
        event.xclient.format = 32
        event.xclient.data[0] = self.delete
        event.xclient.data[1] = 0  # CurrentTime
        self.x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.display)


def start_once(desktop: wine_desktop.Desktop, watcher: Watcher, exe: str) -> float:
    watcher.drain()
    begin = time.monotonic()
    process = subprocess.Popen(["wine", exe], env=desktop.env(), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped, window = watcher.wait_for_map("Form1", process, 30)
    time.sleep(0.1)
    watcher.close(window)
    try:
        code = process.wait(10)
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGKILL)
        process.wait()
        raise SystemExit(f"startup_windows.py: {exe} did not end within 10 s of being asked to close; "
                         "is its window's close handled?")
    if code != 0:
        raise SystemExit(f"startup_windows.py: {exe} ended with exit code {code} when closed; "
                         "run it by hand to see why.")
    return (mapped - begin) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--prefix", required=True, help="the prepared Wine prefix")
    parser.add_argument("--rounds", type=int, default=20)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--gap-ms", type=int, default=100)
    parser.add_argument("--raw", help="a CSV file for every measurement")
    parser.add_argument("--plain", required=True, help="the NAME each program is compared with, per architecture")
    parser.add_argument("programs", nargs="+", help="NAME=EXE, EXE's folder naming its architecture")
    arguments = parser.parse_args()
    if arguments.rounds < 1:
        parser.error("--rounds must be at least 1")
    programs = []
    for item in arguments.programs:
        name, _, exe = item.partition("=")
        if not name or not os.path.isfile(exe):
            parser.error(f"'{item}' is not NAME=EXE of an existing file")
        programs.append((name, Path(exe).parent.name, exe))
    seed = arguments.seed if arguments.seed is not None else random.randrange(1 << 30)
    shuffle = random.Random(seed)

    desktop = wine_desktop.Desktop("startup-windows-", arguments.prefix)
    times: dict[tuple[str, str], list[float]] = {(name, arch): [] for name, arch, _ in programs}
    rows = []
    try:
        try:
            desktop.start()
        except RuntimeError as error:
            raise SystemExit(f"startup_windows.py: {error}")
        # The server stays up between the programs, as on a desktop where Wine runs.
        desktop.keep(["wineserver", "-p", "-f"])
        desktop.boot(check=True)
        watcher = Watcher(desktop.display)
        for round_number in range(arguments.rounds + 1):
            order = list(programs)
            shuffle.shuffle(order)
            for name, arch, exe in order:
                elapsed = start_once(desktop, watcher, exe)
                if round_number > 0:
                    times[(name, arch)].append(elapsed)
                    rows.append((round_number, name, arch, f"{elapsed:.3f}"))
                time.sleep(arguments.gap_ms / 1000)
    finally:
        desktop.stop()
    if arguments.raw:
        with open(arguments.raw, "w", newline="") as file:
            writer = csv.writer(file)
            writer.writerow(("round", "program", "arch", "map_ms"))
            writer.writerows(rows)

    print(f"{arguments.rounds} rounds (and one warm-up, dropped), seed {seed}; launch to the window mapped, in ms;"
          " differences: the median of the per-round differences to the plain program of the same architecture.")
    print()
    print("| program | arch | median ms | max ms | Δ median vs plain | size KB | Δ size vs plain |")
    print("|---|---|---:|---:|---:|---:|---:|")
    for name, arch, exe in programs:
        own = times[(name, arch)]
        plain_exe = next(e for n, a, e in programs if n == arguments.plain and a == arch)
        plain = times[(arguments.plain, arch)]
        size = os.path.getsize(exe) / 1024
        if name == arguments.plain:
            delta, size_delta = "", ""
        else:
            delta = f"{statistics.median(a - b for a, b in zip(own, plain)):+.1f}"
            size_delta = f"{size - os.path.getsize(plain_exe) / 1024:+.1f}"
        print(f"| {name} | {arch} | {statistics.median(own):.1f} | {max(own):.1f} | {delta} | {size:.1f} | "
              f"{size_delta} |")


if __name__ == "__main__":
    main()
