"""scripts/build.sh with the real CMake.

- On a small project of its own (two targets named after the programs that
  note which sources they were built from), copied with the script: a build
  folder copied with its checkout (`cp -a`), or named with BUILD_DIR after it
  was copied, is refused with a message that says what to do, and the other
  checkout is not built; a failing configure or build fails the script, with
  CMake's reason shown, and a folder whose configure failed is configured again.
- On this project, with `cmake --build` replaced by a stand-in that records its
  arguments (configuring is real and takes seconds; nothing is compiled): a
  build folder configured for the engine alone is configured for every piece,
  by the full build and by `programs`; a Windows build folder configured for Linux
  or for the other architecture is refused by `windows` and `windows-tests` alike.

Usage: test_build.py [--root CHECKOUT] [unittest options]
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
import unittest

import fakes

TINY_CMAKE = """cmake_minimum_required(VERSION 3.25)
project(Tiny NONE)
set(QUORRIN_PIECES engine platform evaluator blank CACHE STRING "Pieces to build")
option(QUORRIN_BUILD_TESTS "Tests" ON)
option(QUORRIN_BUILD_BENCHMARKS "Benchmarks" ON)
if(DEFINED ENV{TINY_FAIL_CONFIGURE})
  message(STATUS "tiny: cannot go on, $ENV{TINY_FAIL_CONFIGURE}")
  message(FATAL_ERROR "tiny: stopped")
endif()
foreach(program Quorrin Mabble)
  add_custom_target(${program} ALL
    COMMAND sh ${CMAKE_SOURCE_DIR}/step.sh ${program} ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} VERBATIM)
endforeach()
"""

TINY_STEP = """if [ -n "${TINY_FAIL_BUILD:-}" ]; then
  echo "tiny: $1 fails to build, as asked" >&2
  exit 1
fi
echo "$1 from $2" >>"$3/built"
"""

# cmake: `--build` is recorded and does nothing; configuring is the real cmake's.
FAKE_CMAKE = """#!/bin/bash
if [ "${{1-}}" = --build ]; then
  echo "$*" >>{log}
  exit 0
fi
exec {real} "$@"
"""


def cache_value(build: str, name: str) -> str | None:
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(name + ":"):
                return line.rstrip("\n").split("=", 1)[1]
    return None


class BuildScript(unittest.TestCase):
    def setUp(self):
        if shutil.which("cmake") is None or shutil.which("make") is None:
            self.skipTest("cmake and make are needed (scripts/deps.sh build installs them)")
        self.work = os.path.realpath(tempfile.mkdtemp(prefix="build-script-test."))
        self.addCleanup(shutil.rmtree, self.work)

    def tiny_checkout(self, name: str) -> str:
        tree = os.path.join(self.work, name)
        fakes.copy_files(fakes.ROOT, tree, ["scripts/build.sh"])
        for file, text in (("CMakeLists.txt", TINY_CMAKE), ("step.sh", TINY_STEP)):
            with open(os.path.join(tree, file), "w", encoding="utf-8") as f:
                f.write(text)
        return tree

    def build(self, tree: str, *args: str, **environment: str) -> subprocess.CompletedProcess:
        env = {k: v for k, v in os.environ.items() if k not in ("BUILD_DIR", "MAKEFLAGS")}
        env.update(environment)
        return subprocess.run([os.path.join(tree, "scripts", "build.sh"), *args], env=env,
                              capture_output=True, text=True, timeout=120)

    @staticmethod
    def built(build: str) -> list[str]:
        try:
            with open(os.path.join(build, "built"), encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def test_a_build_folder_made_for_another_checkout_is_refused(self):
        first = self.tiny_checkout("first")
        made = self.build(first, "programs")
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        before = self.built(os.path.join(first, "build"))
        self.assertEqual(sorted(before), [f"Mabble from {first}", f"Quorrin from {first}"])
        copy = os.path.join(self.work, "copy")
        subprocess.run(["cp", "-a", first, copy], check=True)
        subprocess.run(["cp", "-a", os.path.join(first, "build"), os.path.join(first, "build-copy")], check=True)
        copies = [os.path.join(copy, "build"), os.path.join(first, "build-copy")]
        for folder in copies:
            os.remove(os.path.join(folder, "built"))
        # (case, checkout whose script runs, BUILD_DIR, argument)
        cases = [
            ("a copied checkout, programs", copy, None, "programs"),
            ("a copied checkout, everything", copy, None, "all"),
            ("a copied build folder as BUILD_DIR", first, os.path.join(first, "build-copy"), "programs"),
        ]
        for label, tree, build_dir, mode in cases:
            with self.subTest(label):
                result = self.build(tree, mode, **({"BUILD_DIR": build_dir} if build_dir else {}))
                output = result.stdout + result.stderr
                self.assertNotEqual(result.returncode, 0, output)
                self.assertIn(f"configured for the sources in {first}", result.stderr)
                self.assertIn("BUILD_DIR", result.stderr)
                self.assertIn("rm -rf", result.stderr)
                self.assertEqual(self.built(os.path.join(first, "build")), before,
                                 "the other checkout's build folder was built")
                for folder in copies:
                    self.assertEqual(self.built(folder), [], f"{folder} was built")

    def test_a_cmake_failure_fails_the_script_and_shows_why(self):
        # (case, argument, environment, what the output must hold)
        cases = [
            ("configure, programs", "programs", {"TINY_FAIL_CONFIGURE": "the reason"}, "cannot go on, the reason"),
            ("configure, everything", "all", {"TINY_FAIL_CONFIGURE": "the reason"}, "cannot go on, the reason"),
            ("build, programs", "programs", {"TINY_FAIL_BUILD": "1"}, "fails to build, as asked"),
            ("build, everything", "all", {"TINY_FAIL_BUILD": "1"}, "fails to build, as asked"),
        ]
        for label, mode, environment, reason in cases:
            with self.subTest(label):
                tree = self.tiny_checkout(label.replace(", ", "-"))
                result = self.build(tree, mode, **environment)
                output = result.stdout + result.stderr
                self.assertNotEqual(result.returncode, 0, output)
                self.assertIn(reason, output)
                self.assertEqual(self.built(os.path.join(tree, "build")), [])

    def test_a_folder_whose_configure_failed_is_configured_again(self):
        for mode in ("programs", "all"):
            with self.subTest(mode):
                tree = self.tiny_checkout("again-" + mode)
                failed = self.build(tree, mode, TINY_FAIL_CONFIGURE="not yet")
                self.assertNotEqual(failed.returncode, 0, failed.stdout + failed.stderr)
                result = self.build(tree, mode)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertEqual(sorted(self.built(os.path.join(tree, "build"))),
                                 [f"Mabble from {tree}", f"Quorrin from {tree}"])

    def test_a_folder_for_the_engine_alone_gets_every_piece(self):
        log = os.path.join(self.work, "cmake-build.log")
        bin_folder = fakes.command_folder(os.path.join(self.work, "bin"), [],
                                          {"cmake": FAKE_CMAKE.format(log=log, real=shutil.which("cmake"))})
        # (argument, QUORRIN_BUILD_TESTS afterwards, what `cmake --build` is asked for)
        cases = [("programs", "OFF", "--target Quorrin Mabble"), ("all", "ON", None)]
        for mode, tests, targets in cases:
            with self.subTest(mode):
                build = os.path.join(self.work, "build-" + mode)
                subprocess.run(["cmake", "-S", fakes.ROOT, "-B", build, "-DQUORRIN_PIECES=engine",
                                "-DQUORRIN_BUILD_TESTS=OFF", "-DQUORRIN_BUILD_BENCHMARKS=OFF"],
                               check=True, capture_output=True, timeout=120)
                if os.path.exists(log):
                    os.remove(log)
                env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"], BUILD_DIR=build)
                script = os.path.join(fakes.ROOT, "scripts", "build.sh")
                result = subprocess.run([script] + ([mode] if mode != "all" else []), env=env,
                                        capture_output=True, text=True, timeout=120)
                output = result.stdout + result.stderr
                self.assertEqual(result.returncode, 0, output)
                self.assertEqual(cache_value(build, "QUORRIN_PIECES"), "engine;platform;evaluator;blank", output)
                self.assertEqual(cache_value(build, "QUORRIN_BUILD_TESTS"), tests)
                self.assertIn("QUORRIN_PIECES=engine", output, "the change of pieces is not said")
                with open(log, encoding="utf-8") as f:
                    calls = f.read().splitlines()
                self.assertEqual(len(calls), 1, calls)
                self.assertTrue(calls[0].startswith(f"--build {build} "), calls)
                if targets:
                    self.assertTrue(calls[0].endswith(targets), calls)
                else:
                    self.assertNotIn("--target", calls[0])


    def test_the_windows_modes_refuse_a_folder_of_another_target(self):
        """Both Windows modes build in build-windows/<arch>; one configured for Linux
        or for the other architecture keeps its compiler in CMake, so it is refused
        before anything is configured or built there."""
        if shutil.which("i686-w64-mingw32-g++-posix") is None or shutil.which("x86_64-w64-mingw32-g++-posix") is None:
            self.skipTest("the mingw-w64 compilers are needed (scripts/deps.sh windows installs them)")
        log = os.path.join(self.work, "cmake-build.log")
        bin_folder = fakes.command_folder(os.path.join(self.work, "bin"), [],
                                          {"cmake": FAKE_CMAKE.format(log=log, real=shutil.which("cmake"))})
        toolchains = os.path.join(fakes.ROOT, "cmake", "toolchains")
        # (case, what build-windows/i686 is configured with: a toolchain file or none)
        cases = [("a Linux folder", None), ("the other architecture's", "x86_64-w64-mingw32.cmake")]
        for label, toolchain in cases:
            builds = os.path.join(self.work, "windows-" + label.replace(" ", "-").replace("'", ""))
            folder = os.path.join(builds, "i686")
            subprocess.run(["cmake", "-S", fakes.ROOT, "-B", folder, "-DQUORRIN_PIECES=engine",
                            "-DQUORRIN_BUILD_TESTS=OFF", "-DQUORRIN_BUILD_BENCHMARKS=OFF"] +
                           ([f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(toolchains, toolchain)}"] if toolchain else []),
                           check=True, capture_output=True, timeout=120)
            with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as f:
                cache_before = f.read()
            for mode in ("windows", "windows-tests"):
                with self.subTest(label, mode=mode):
                    if os.path.exists(log):
                        os.remove(log)
                    env = dict(os.environ, PATH=bin_folder + os.pathsep + os.environ["PATH"], WINDOWS_BUILD_DIR=builds)
                    result = subprocess.run([os.path.join(fakes.ROOT, "scripts", "build.sh"), mode], env=env,
                                            capture_output=True, text=True, timeout=120)
                    output = result.stdout + result.stderr
                    self.assertEqual(result.returncode, 1, output)
                    self.assertIn(f"{folder} was configured with the toolchain", result.stderr)
                    self.assertIn("not for i686 Windows", result.stderr)
                    self.assertIn(f"rm -rf {folder}", result.stderr)
                    self.assertIn("WINDOWS_BUILD_DIR", result.stderr)
                    self.assertFalse(os.path.exists(log), "something was built")
                    with open(os.path.join(folder, "CMakeCache.txt"), encoding="utf-8") as f:
                        self.assertEqual(f.read(), cache_before, "the folder was configured again")

if __name__ == "__main__":
    fakes.main(__doc__)
