"""./run checks its arguments before it installs or builds anything: run in a
copy of the tree whose scripts/deps.sh and scripts/build.sh are stand-ins that
record that they ran (and whose programs are not built). Wrong arguments end
with the usage and status 2, --help with the usage and status 0, both with
nothing installed or built; good ones go on to install, build and start.

Usage: test_run.py [--root CHECKOUT] [unittest options]
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
import unittest

import fakes

RECORDER = """#!/bin/sh
echo "$(basename "$0") $*" >>"$RUN_TEST_LOG"
"""


class RunScript(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="run-script-test.")
        self.addCleanup(shutil.rmtree, self.tree)
        fakes.copy_files(fakes.ROOT, self.tree, ["run", "scripts/start.sh"])
        for name in ("deps.sh", "build.sh"):
            fakes.write_executable(os.path.join(self.tree, "scripts", name), RECORDER)
        self.log = os.path.join(self.tree, "ran.log")

    def run_run(self, args: list[str], display: str | None) -> tuple[subprocess.CompletedProcess, list[str]]:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "BUILD_DIR")}
        env["RUN_TEST_LOG"] = self.log
        if display:
            env["DISPLAY"] = display
        if os.path.exists(self.log):
            os.remove(self.log)
        result = subprocess.run([os.path.join(self.tree, "run"), *args], env=env, capture_output=True, text=True,
                                timeout=30)
        ran = []
        if os.path.exists(self.log):
            with open(self.log, encoding="utf-8") as f:
                ran = f.read().splitlines()
        return result, ran

    def test_wrong_arguments_and_help_install_and_build_nothing(self):
        # (arguments, exit code, what stderr must hold)
        cases = [
            (["--bogus"], 2, "Unknown program: '--bogus'"),
            (["mabble", "extra"], 2, "Too many arguments"),
            (["quorrin", "mabble"], 2, "Too many arguments"),
            (["--help"], 0, "usage:"),
            (["-h"], 0, "usage:"),
        ]
        for args, code, said in cases:
            for display in (None, ":99"):
                with self.subTest(args=args, display=display):
                    result, ran = self.run_run(args, display)
                    self.assertEqual(result.returncode, code, result.stderr)
                    self.assertIn(said, result.stderr)
                    self.assertIn("[quorrin|mabble]", result.stderr)
                    self.assertEqual(ran, [], "./run installed or built before it looked at its arguments")

    def test_good_arguments_install_build_and_start(self):
        # (arguments, the executable start.sh is asked to start)
        cases = [([], "evaluator/Quorrin"), (["quorrin"], "evaluator/Quorrin"), (["mabble"], "blank/Mabble")]
        for args, executable in cases:
            for display, groups in ((None, "build programs desktop"), (":99", "build programs")):
                with self.subTest(args=args, display=display):
                    result, ran = self.run_run(args, display)
                    self.assertEqual(ran, [f"deps.sh {groups}", "build.sh programs"])
                    # start.sh ran: the stand-in build.sh built nothing.
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertIn(f"{executable} is not built", result.stderr)


if __name__ == "__main__":
    fakes.main(__doc__)
