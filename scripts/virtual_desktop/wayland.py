"""A real Wayland compositor for the end-to-end tests: Sway, headless, with no XWayland.

Sway refuses to run as root; as root (CI) it runs as the unprivileged account `nobody`
(setpriv from util-linux), in a runtime folder of its own. The programs under test run
as the test's own user and reach Sway's socket by its full path, with
`QT_QPA_PLATFORM=wayland`, so Qt's Wayland platform is used and not XWayland.

`swaymsg` asks Sway for its window tree and closes a window as the compositor's own
close does (xdg_toplevel.close); `grim` takes screenshots. All three come from Debian's
packages (sway, grim), which scripts/deps.sh installs.
"""

from __future__ import annotations

import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
from typing import Optional

import harness

TOOLS = ("sway", "swaymsg", "grim", "setpriv")
UNPRIVILEGED = 65534  # nobody


class Sway(harness.Scoped):
    """A headless Sway on a 1024x768 output; a context manager that ends it on every way out."""

    def __init__(self, width: int = 1024, height: int = 768, cpus: Optional[set[int]] = None):
        # `cpus`: the processors Sway may run on (all when None).
        self.width = width
        self.height = height
        self.cpus = cpus
        self.folder = tempfile.mkdtemp(prefix="e2e-sway-")
        self.runtime = os.path.join(self.folder, "sway-runtime")  # Sway's own XDG_RUNTIME_DIR
        self.client_runtime = os.path.join(self.folder, "client-runtime")
        self.socket = ""
        self.ipc = ""
        self.env: dict[str, str] = {}
        self._process: Optional[subprocess.Popen] = None

    def start(self) -> None:
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing:
            raise harness.HarnessError("Missing tools for the Wayland end-to-end tests: " + ", ".join(missing)
                                       + ". Install them with scripts/deps.sh (packages sway, grim).")
        as_root = os.geteuid() == 0
        os.chmod(self.folder, 0o755)
        os.mkdir(self.runtime, 0o700)
        os.mkdir(self.client_runtime, 0o700)
        if as_root:
            os.chown(self.runtime, UNPRIVILEGED, UNPRIVILEGED)
        config = os.path.join(self.folder, "config")
        with open(config, "w", encoding="utf-8") as f:
            # Windows float at the size they ask for, as on a stacking desktop.
            f.write("xwayland disable\n"
                    f"output HEADLESS-1 resolution {self.width}x{self.height} position 0 0\n"
                    "for_window [app_id=\".*\"] floating enable\n")
        os.chmod(config, 0o644)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.folder,
                       "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
                       "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        command = ["sway", "--config", config]
        if as_root:
            # The change of user clears the parent-death signal, so setpriv sets it
            # again after the change.
            command = ["setpriv", f"--reuid={UNPRIVILEGED}", f"--regid={UNPRIVILEGED}", "--clear-groups",
                       "--pdeathsig", "TERM"] + command
        # Under the harness's guard, which ends Sway and anything Sway starts when
        # the test process dies, however it dies.
        with open(os.path.join(self.folder, "sway.log"), "wb") as log:
            self._process = harness.guarding(subprocess.Popen(
                harness.guarded(command), env=environment, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT,
                preexec_fn=harness._die_with_parent if self.cpus is None else harness._on_cpus(self.cpus)))

        def ready():
            if self._process.poll() is not None:
                raise harness.HarnessError(f"Sway ended at start-up (exit code {self._process.returncode}): "
                                           + self._log())
            sockets = glob.glob(os.path.join(self.runtime, "wayland-*[0-9]"))
            ipcs = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            return (sockets[0], ipcs[0]) if sockets and ipcs else None

        self.socket, self.ipc = harness.wait_for("Sway's Wayland and IPC sockets", ready, timeout=20)
        harness.wait_for("Sway to answer on its IPC socket", lambda: self.tree(check=False), timeout=10)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("QT_", "WAYLAND_")) and key not in ("DISPLAY", "XAUTHORITY")}
        self.env.update({"WAYLAND_DISPLAY": self.socket, "XDG_RUNTIME_DIR": self.client_runtime,
                         "QT_QPA_PLATFORM": "wayland", "QT_ACCESSIBILITY": "0", "NO_AT_BRIDGE": "1"})
        # In a sanitizer build, whole allocation stacks for the programs: only they
        # name the Qt function that tests/sanitizers/lsan.supp suppresses a leak of.
        if "ASAN_OPTIONS" in self.env:
            self.env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"

    def _log(self) -> str:
        try:
            with open(os.path.join(self.folder, "sway.log"), encoding="utf-8", errors="replace") as f:
                return f.read()[-3000:] or "(no output)"
        except OSError:
            return "(no output)"

    def stop(self) -> None:
        if self._process is not None:
            harness._end(self._process)

    def swaymsg(self, *args: str, check: bool = True) -> str:
        done = subprocess.run(["swaymsg", "--socket", self.ipc, *args], capture_output=True, text=True, timeout=10,
                              stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            raise harness.HarnessError(f"swaymsg {' '.join(args)} failed ({done.returncode}): "
                                       f"{done.stdout.strip()} {done.stderr.strip()}")
        return done.stdout

    def tree(self, check: bool = True) -> Optional[dict]:
        out = self.swaymsg("--raw", "--type", "get_tree", check=check)
        try:
            return json.loads(out)
        except ValueError:
            if check:
                raise harness.HarnessError(f"Sway's window tree is not JSON: {out[:200]}") from None
            return None

    def windows(self) -> list[dict]:
        """Every application window Sway manages, tiled or floating."""
        found = []

        def walk(node: dict) -> None:
            if node.get("pid") and node.get("type") in ("con", "floating_con"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.tree())
        return found

    def find_window(self, program: harness.Program, title: str = "Form1", timeout: float = 15.0) -> dict:
        """Waits until `program` has a mapped window titled `title` and returns Sway's node for it."""
        def probe():
            if not program.running():
                raise harness.HarnessError(f"{program.args[0]} ended (exit code {program.process.returncode}) "
                                           f"before its window appeared. Its output:\n{program.output()}")
            for node in self.windows():
                if node["pid"] == program.pid and node.get("name") == title and node.get("visible"):
                    return node
            return None
        return harness.wait_for(f'the Wayland window "{title}" of {program.args[0]}', probe, timeout=timeout)

    def close(self, program: harness.Program) -> None:
        """Closes the program's windows as the compositor does: xdg_toplevel.close."""
        self.swaymsg(f"[pid={program.pid}]", "kill")

    def screenshot(self, path: str) -> str:
        subprocess.run(["grim", path], env={**self.env, "XDG_RUNTIME_DIR": self.client_runtime}, check=True,
                       timeout=20, capture_output=True)
        return path


class WaylandPrograms:
    """Starts programs on a Sway; they are ended when the Sway ends or the test process exits."""

    def __init__(self, sway: Sway, cpus: Optional[set[int]] = None):
        # `cpus`: the processors the programs may run on (all when None).
        self.sway = sway
        self.cpus = cpus
        # harness.Program only needs a folder for its output and an environment.
        self.folder = sway.folder
        self.env = sway.env

    def run(self, *args: str) -> harness.Program:
        return harness.Program(self, args, cpus=self.cpus)


def starve_display_reader(program: harness.Program) -> Optional[int]:
    """Gives Qt's first Wayland event thread, the reader of the connection's main queue,
    the idle scheduling class: it then runs only when nothing else on its processor
    wants to. That changes when the thread runs, never what it does. Returns
    None when the program has no such thread (another platform, or a Qt that names it
    otherwise); else its thread id, for `restore_scheduling`."""
    readers = []
    for task in os.listdir(f"/proc/{program.pid}/task"):
        try:
            with open(f"/proc/{program.pid}/task/{task}/comm", encoding="utf-8") as f:
                name = f.read().strip()
        except OSError:
            continue
        if name.startswith("WaylandEventThr"):  # "WaylandEventThread", cut to 15 characters
            readers.append(int(task))
    if not readers:
        return None
    os.sched_setscheduler(min(readers), os.SCHED_IDLE, os.sched_param(0))
    return min(readers)


def restore_scheduling(thread: int) -> None:
    """Gives a thread that starve_display_reader slowed the normal scheduling class back."""
    try:
        os.sched_setscheduler(thread, os.SCHED_OTHER, os.sched_param(0))
    except ProcessLookupError:
        pass  # it has ended


def wait_exit(program: harness.Program, timeout: float) -> tuple[Optional[int], float]:
    """Waits at most `timeout` seconds for `program` to end: its exit code (None if it did not) and the time taken."""
    started = time.monotonic()
    try:
        code = program.process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        code = None
    return code, time.monotonic() - started
