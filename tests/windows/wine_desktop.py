"""A desktop for Wine programs: Xvfb with openbox on a display of its own, and one Wine prefix.

The end-to-end tests under Wine (test_wine.py, test_installer.py) and the
start-up benchmark under Wine (bench/startup_windows.py) run the programs on
it. `start` brings up the display and openbox; `keep` starts a process that
lives as long as the desktop (the benchmark's persistent wineserver); `boot`
runs `wineboot -u` in the prefix; `stop` ends the prefix's Wine processes,
then every process the desktop started, last first, and removes its folder.
"""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path


class Desktop:
    """Xvfb with openbox on a display of its own, for the Wine prefix `prefix`
    (by default `prefix` in the desktop's own folder, which `stop` removes). Its
    screen is 1024 by 768 pixels at 96 dpi, as many more at `dpi`."""

    def __init__(self, folder_prefix, prefix=None, dpi=96):
        self.dpi = dpi
        self.display = ""  # until start: stop is safe without it
        self.processes = []
        self.home = Path(tempfile.mkdtemp(prefix=folder_prefix))
        self.prefix = Path(prefix) if prefix is not None else self.home / "prefix"

    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        return env

    def start(self):
        # Xvfb picks a free display itself and names it on a pipe: a tree of
        # its own shares the machine's abstract X sockets, so its /tmp/.X11-unix
        # does not tell which numbers are taken.
        reader, writer = os.pipe()
        screen = f"{1024 * self.dpi // 96}x{768 * self.dpi // 96}x24"
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", screen, "-nolisten", "tcp"],
                                pass_fds=(writer,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        self.processes.append(xvfb)
        with os.fdopen(reader) as pipe:
            number = pipe.readline().strip()
        if not number.isdigit():
            raise RuntimeError("Xvfb did not start (it named no display); is it installed "
                               "(scripts/deps.sh wine-desktop)?")
        self.display = f":{number}"
        # Openbox without key bindings: its own Alt+F4 and the like would take
        # the keys before Wine sees them, as no window manager on Windows does.
        config = self.home / "openbox.xml"
        config.write_text('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">'
                          "<keyboard/><mouse/></openbox_config>\n")
        self.keep(["openbox", "--config-file", str(config)])

    def keep(self, command):
        """Starts `command` on the desktop, to be ended by `stop`."""
        self.processes.append(subprocess.Popen(command, env=self.env(), stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))

    def boot(self, check=False):
        """Brings the prefix up to date for this Wine and starts its services (wineboot -u)."""
        subprocess.run(["wineboot", "-u"], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120, check=check)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
