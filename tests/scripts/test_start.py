"""scripts/start.sh without a display refuses at once an out/ it cannot write
the screenshot to, saying why and what to do, before anything starts: run in
a copy of the tree with stand-in programs, and a stand-in python3 (what runs
the virtual desktop) that records that it was started. As root, the script
runs as an unprivileged user (setpriv), as permissions do not hold for root.

Usage: test_start.py [--root CHECKOUT] [unittest options]
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
import unittest

import fakes

NOBODY = 65534

# python3, which would run the desktop: records its arguments, and fails, as the
# test has no desktop.
FAKE_PYTHON = """#!/bin/sh
echo "$*" >>{marks}/desktop
exit 3
"""


class StartScript(unittest.TestCase):
    def setUp(self):
        self.as_root = os.geteuid() == 0
        if self.as_root and shutil.which("setpriv") is None:
            self.skipTest("as root the script must run as another user, and setpriv (util-linux) is not installed")
        self.work = tempfile.mkdtemp(prefix="start-script-test.")
        os.chmod(self.work, 0o755)
        self.addCleanup(self.remove, self.work)
        self.marks = os.path.join(self.work, "marks")
        os.mkdir(self.marks)
        os.chmod(self.marks, 0o777)
        self.bin = fakes.command_folder(os.path.join(self.work, "bin"), [],
                                        {"python3": FAKE_PYTHON.format(marks=self.marks)})

    @staticmethod
    def remove(folder: str) -> None:
        subprocess.run(["chmod", "-R", "u+w", folder], check=False)
        shutil.rmtree(folder)

    def checkout(self, name: str) -> str:
        tree = os.path.join(self.work, name)
        fakes.copy_files(fakes.ROOT, tree, ["scripts/start.sh"])
        for program in ("build/evaluator/Quorrin", "build/blank/Mabble"):
            fakes.write_executable(os.path.join(tree, program), "#!/bin/sh\nexit 0\n")
        os.chmod(tree, 0o777 if self.as_root else 0o755)
        return tree

    def start(self, tree: str, program: str) -> subprocess.CompletedProcess:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "BUILD_DIR")}
        env["PATH"] = self.bin + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        command = [os.path.join(tree, "scripts", "start.sh"), program]
        if self.as_root:
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--", *command]
        return subprocess.run(command, env=env, capture_output=True, text=True, timeout=30)

    def desktop_runs(self) -> list[str]:
        try:
            with open(os.path.join(self.marks, "desktop"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def test_an_out_folder_that_cannot_take_the_screenshot_stops_it_at_once(self):
        # What the fixtures leave to the user who runs the script: as root, the
        # files belong to root and the script runs as nobody.
        remedy = "sudo chown -R nobody" if self.as_root else "chmod -R u+w"

        def read_only_out(tree):
            os.mkdir(os.path.join(tree, "out"))
            os.chmod(os.path.join(tree, "out"), 0o555)

        def a_file_named_out(tree):
            open(os.path.join(tree, "out"), "w").close()

        def read_only_checkout(tree):
            os.chmod(tree, 0o555)

        def read_only_screenshot(tree):
            os.mkdir(os.path.join(tree, "out"))
            os.chmod(os.path.join(tree, "out"), 0o777)
            shot = os.path.join(tree, "out", "quorrin.png")
            open(shot, "w").close()
            os.chmod(shot, 0o444)

        # (case, how the checkout is made so, what the message must say)
        cases = [
            ("out/ read-only", read_only_out, ["out is not writable by you", remedy]),
            ("a file named out", a_file_named_out, ["out is not a folder", "Remove or rename it"]),
            ("no out/, checkout read-only", read_only_checkout, ["out cannot be made", "install -d"]),
            ("screenshot read-only", read_only_screenshot, ["out/quorrin.png is not writable by you", remedy]),
        ]
        for label, make, said in cases:
            with self.subTest(label):
                tree = self.checkout(label.replace(" ", "-").replace("/", "").replace(",", ""))
                make(tree)
                result = self.start(tree, "quorrin")
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("error: the screenshot of Quorrin cannot be saved", result.stderr)
                for words in said:
                    self.assertIn(words, result.stderr)
                self.assertIn("Nothing was started", result.stderr)
                self.assertEqual(self.desktop_runs(), [], "the desktop was started")
                self.assertEqual(os.listdir(self.marks), [])

    def test_a_writable_checkout_goes_on_to_the_desktop(self):
        for program, shot in (("quorrin", "out/quorrin.png"), ("mabble", "out/mabble.png")):
            with self.subTest(program):
                tree = self.checkout("good-" + program)
                before = len(self.desktop_runs())
                result = self.start(tree, program)
                self.assertEqual(result.returncode, 3, result.stderr)  # the stand-in python3's
                runs = self.desktop_runs()[before:]
                self.assertEqual(len(runs), 1, runs)
                self.assertTrue(runs[0].endswith(os.path.join(tree, shot)), runs)
                self.assertEqual(os.listdir(os.path.join(tree, "out")), [], "the check left a file in out/")


if __name__ == "__main__":
    fakes.main(__doc__)
