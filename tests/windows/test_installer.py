"""The Windows installer under Wine: a silent install puts both programs, the
Start-menu entries and the entry in the list of installed programs in place,
the installed Quorrin opens its window, and a silent uninstall leaves nothing
behind. Run in the Windows stage's Debian tree (scripts/windows-e2e.sh does), with INSTALLER naming
out/Quorrin-<version>-setup.exe and WINDOWS_BUILD the x86_64 build (for
probe.exe)."""

import os
import subprocess
import unittest
from pathlib import Path

import test_wine
from test_wine import DESKTOP, probe, screenshot, wait_for

INSTALLER = Path(os.environ.get("INSTALLER", ""))
KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrin"


def setUpModule():
    if not INSTALLER.is_file():
        raise RuntimeError(f"no installer at '{INSTALLER}'; run scripts/package.sh windows and set INSTALLER")
    test_wine.setUpModule()


def tearDownModule():
    test_wine.tearDownModule()


def wine(*args, timeout=120):
    return subprocess.run(["wine", *args], env=DESKTOP.env(), capture_output=True, text=True, timeout=timeout)


def wait_for_wine():
    # The uninstaller copies itself away and returns before it has finished.
    subprocess.run(["wineserver", "-w"], env=DESKTOP.env(), timeout=120)


def registry(name):
    result = wine("reg", "query", KEY, "/v", name, "/reg:64")
    for line in result.stdout.splitlines():
        parts = line.split(None, 2)
        if parts and parts[0] == name and len(parts) == 3:
            return parts[2].split(None, 1)[1] if parts[2].startswith("REG_") else parts[2]
    return None


class InstallerTest(unittest.TestCase):
    def test_silent_install_start_and_uninstall(self):
        drive = DESKTOP.prefix / "drive_c"
        folder = drive / "Program Files" / "Quorrin"
        menu = drive / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Quorrin"

        self.assertEqual(wine(str(INSTALLER), "/S").returncode, 0)
        wait_for_wine()
        for name in ("Quorrin.exe", "Mabble.exe", "LICENSE.txt", "README.txt", "Uninstall.exe"):
            self.assertTrue((folder / name).is_file(), f"{name} installed")
        self.assertEqual(sorted(p.name for p in menu.iterdir()), ["Mabble.lnk", "Quorrin.lnk"])
        self.assertEqual(registry("DisplayName"), "Quorrin")
        self.assertEqual(registry("Publisher"), "The Quorrin developers")
        self.assertTrue(registry("DisplayVersion"))
        self.assertIn("Quorrin.exe", registry("DisplayIcon") or "")
        self.assertIn("Uninstall.exe", registry("UninstallString") or "")
        # The 64-bit programs on 64-bit Windows.
        machine = (folder / "Quorrin.exe").read_bytes()
        self.assertIn(b"PE\0\0\x64\x86", machine[:1024])

        program = subprocess.Popen(["wine", str(folder / "Quorrin.exe")], env=DESKTOP.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wait_for(lambda: (w := probe("windows", "TForm1")) and w[0]["visible"] and w[0], "the window",
                              timeout=120)
        except BaseException:
            screenshot("installed-quorrin-missing")
            raise
        self.assertEqual(window["outer"], [334, 136, 428, 281])
        screenshot("installed-quorrin", window["outer"])
        probe("syscommand", "TForm1", "close")
        self.assertEqual(program.wait(20), 0)

        self.assertEqual(wine(str(folder / "Uninstall.exe"), "/S").returncode, 0)
        wait_for_wine()
        self.assertFalse(folder.exists(), "the program folder is gone")
        self.assertFalse(menu.exists(), "the Start-menu folder is gone")
        self.assertIsNone(registry("DisplayName"))


if __name__ == "__main__":
    unittest.main()
