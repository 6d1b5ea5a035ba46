"""The programs as a user installs them: `cmake --install` into a temporary prefix
(and under DESTDIR), the installed desktop entries and metainfo checked by the
desktop's own validators, and the installed programs started on a virtual display
with no window manager, so that what the window shows of itself is its own doing.

Usage: test_install.py --build-dir DIR --cmake PATH --version X.Y [unittest options]
       (unittest options may name one of the test classes below)
"""

from __future__ import annotations

import argparse
import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR = ""
CMAKE = "cmake"
VERSION = ""

# Program name -> application id.
PROGRAMS = {"Quorrin": "io.github.quorrin.Quorrin", "Mabble": "io.github.quorrin.Mabble"}
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# The window itself carries the sizes a title bar, task bar and window switcher
# draw: the larger ones would make the window manager read 330 KiB more before
# it frames the window, at every start, and docks that draw an icon that large
# take it from the icon theme, through the desktop entry the window matches.
WINDOW_ICON_SIZES = (16, 24, 32, 48, 64)


def expected_files() -> set[str]:
    """Every file an install holds, relative to the prefix: the programs and their
    desktop files, nothing built only for testing or measuring."""
    files = set()
    for program, app_id in PROGRAMS.items():
        files |= {f"bin/{program}", f"share/applications/{app_id}.desktop",
                  f"share/metainfo/{app_id}.metainfo.xml", f"share/man/man1/{program}.1",
                  f"share/icons/hicolor/scalable/apps/{app_id}.svg"}
        files |= {f"share/icons/hicolor/{size}x{size}/apps/{app_id}.png" for size in ICON_SIZES}
    return files


def install(prefix: str, destdir: str | None = None) -> None:
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix], env=env,
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"cmake --install {BUILD_DIR} --prefix {prefix} failed "
                             f"(exit code {done.returncode}):\n{done.stdout}{done.stderr}")


def files_under(root: str) -> set[str]:
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def desktop_entry(path: str) -> dict[str, str]:
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"])


def png_size(path: str) -> tuple[int, int]:
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", header[16:24])


PREFIX = ""


def setUpModule():
    global PREFIX
    folder = tempfile.mkdtemp(prefix="install-test-")
    unittest.addModuleCleanup(shutil.rmtree, folder, True)
    PREFIX = os.path.join(folder, "prefix")
    install(PREFIX)


class InstallLayoutTest(unittest.TestCase):

    def test_prefix_holds_the_programs_and_their_files_and_nothing_else(self):
        self.assertEqual(files_under(PREFIX), expected_files())

    def test_destdir_install_puts_the_same_files_under_destdir(self):
        folder = tempfile.mkdtemp(prefix="install-destdir-")
        self.addCleanup(shutil.rmtree, folder, True)
        install("/usr", destdir=folder)
        self.assertEqual(files_under(folder), {"usr/" + f for f in expected_files()})

    def test_programs_need_nothing_from_the_build_tree(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                dynamic = subprocess.run(["readelf", "--dynamic", os.path.join(PREFIX, "bin", program)],
                                         capture_output=True, text=True, check=True).stdout
                self.assertNotRegex(dynamic, r"\((RPATH|RUNPATH)\)",
                                    "an installed program must not look for libraries in the build tree")

    def test_names_agree_across_entry_metainfo_icons_and_program(self):
        for program, app_id in PROGRAMS.items():
            with self.subTest(program=program):
                entry = desktop_entry(os.path.join(PREFIX, "share/applications", f"{app_id}.desktop"))
                self.assertEqual(entry["Name"], program)
                self.assertEqual(entry["Exec"], program)
                self.assertEqual(entry["Icon"], app_id)
                self.assertEqual(entry["StartupWMClass"], program)
                for key in ("Comment", "Categories", "Keywords"):
                    self.assertTrue(entry.get(key), f"the desktop entry needs a {key}")
                component = ElementTree.parse(
                    os.path.join(PREFIX, "share/metainfo", f"{app_id}.metainfo.xml")).getroot()
                self.assertEqual(component.findtext("id"), app_id)
                self.assertEqual(component.findtext("name"), program)
                self.assertEqual(component.findtext("launchable[@type='desktop-id']"), f"{app_id}.desktop")
                self.assertEqual(component.findtext("provides/binary"), program)
                developer = component.find("developer")
                self.assertIsNotNone(developer, f"{app_id}.metainfo.xml names no <developer>")
                self.assertEqual(developer.get("id"), "io.github.quorrin")
                self.assertEqual(developer.findtext("name"), "The Quorrin developers")
                for size in ICON_SIZES:
                    self.assertEqual(
                        png_size(os.path.join(PREFIX, f"share/icons/hicolor/{size}x{size}/apps/{app_id}.png")),
                        (size, size))

    def test_versions_agree_with_the_project_version(self):
        for app_id in PROGRAMS.values():
            component = ElementTree.parse(
                os.path.join(PREFIX, "share/metainfo", f"{app_id}.metainfo.xml")).getroot()
            releases = component.findall("releases/release")
            self.assertTrue(releases, f"{app_id}.metainfo.xml lists no release")
            self.assertEqual(releases[0].get("version"), VERSION,
                             f"the newest release in {app_id}.metainfo.xml should be the project version")
        with open(os.path.join(SOURCE_DIR, "debian", "changelog"), encoding="utf-8") as f:
            match = re.match(r"\S+ \(([^)]+)\)", f.readline())
        self.assertIsNotNone(match, "debian/changelog should start with 'package (version) ...'")
        self.assertEqual(match.group(1), VERSION,
                         "the newest debian/changelog entry should be the project version")


class ValidatorTest(unittest.TestCase):
    """The desktop's own checkers, on the installed files: no errors, no warnings."""

    def run_validator(self, args: list[str]) -> subprocess.CompletedProcess:
        return subprocess.run(args, capture_output=True, text=True, timeout=60)

    def test_desktop_file_validate(self):
        for app_id in PROGRAMS.values():
            path = os.path.join(PREFIX, "share/applications", f"{app_id}.desktop")
            with self.subTest(entry=os.path.basename(path)):
                done = self.run_validator(["desktop-file-validate", path])
                self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))

    # The only findings allowed, each by its tag, with what would clear it.
    APPSTREAM_ALLOWED = {
        # The project has no homepage, and none is made up; AppStream 1.0 warns.
        "url-homepage-missing",
        # AppStream 0.16 (Debian 12) predates the <developer> element that 1.0
        # asks for in place of <developer_name>; 1.0 validates the element.
        "unknown-tag developer",
    }

    def test_appstreamcli_validate(self):
        for app_id in PROGRAMS.values():
            path = os.path.join(PREFIX, "share/metainfo", f"{app_id}.metainfo.xml")
            with self.subTest(metainfo=os.path.basename(path)):
                # --strict reports every finding above the pedantic level, and
                # fails on any of them, allowed or not: the findings decide.
                done = self.run_validator(["appstreamcli", "validate", "--no-net", "--strict", path])
                output = done.stdout + done.stderr
                findings = {m.group(1).strip() for m in re.finditer(r"(?m)^[EWI]: [^:]+:[^:]*: (.+)$", output)}
                self.assertLessEqual(findings, self.APPSTREAM_ALLOWED, output)
                self.assertNotRegex(output, r"(?m)^E: ", output)
                if not findings:
                    self.assertEqual(done.returncode, 0, output)


class InstalledProgramTest(harness.SharedTestCase):
    """Each installed program on Xvfb with no window manager."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = cls.share(harness.Desktop(window_manager=False))

    def icon_sizes(self, window: int) -> list[tuple[int, int]]:
        out = self.desktop.tool(["xprop", "-len", "100000000", "-id", str(window), "_NET_WM_ICON"],
                                timeout=20)
        return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out)]

    def wm_class(self, window: int) -> list[str]:
        out = self.desktop.tool(["xprop", "-id", str(window), "WM_CLASS"])
        return re.findall(r'"([^"]*)"', out)

    def test_window_carries_its_icon_and_class_and_closes_with_exit_code_0(self):
        for program, app_id in PROGRAMS.items():
            with self.subTest(program=program):
                running = self.desktop.run(os.path.join(PREFIX, "bin", program))
                self.addCleanup(running.end)
                window = self.desktop.find_window("Form1", running)
                self.assertEqual(self.icon_sizes(window), [(s, s) for s in WINDOW_ICON_SIZES],
                                 "_NET_WM_ICON should hold the icon at 16 to 64 pixels")
                entry = desktop_entry(os.path.join(PREFIX, "share/applications", f"{app_id}.desktop"))
                # WM_CLASS is instance then class; docks match the class to StartupWMClass.
                self.assertEqual(self.wm_class(window), [program, entry["StartupWMClass"]])
                self.desktop.close_window(window)
                self.assertEqual(running.wait(timeout=10), 0, running.evidence())


def main() -> None:
    global BUILD_DIR, CMAKE, VERSION
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", required=True, help="the configured and built build tree")
    parser.add_argument("--cmake", default="cmake", help="the cmake executable")
    parser.add_argument("--version", required=True, help="the project version")
    args, rest = parser.parse_known_args()
    BUILD_DIR, CMAKE, VERSION = os.path.abspath(args.build_dir), args.cmake, args.version
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
