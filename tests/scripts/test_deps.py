"""scripts/deps.sh on fake machines: dpkg-query, id, sudo and the apt-get that
updates and installs are stand-ins that record what they are asked; apt-cache
and `apt-get indextargets` are the real ones, reading package lists the test
writes (compressed, as Debian's container images keep them) into a folder of
its own through APT_CONFIG. Nothing is installed, nothing fetched.

- A name marked "?" that apt does not offer is settled from compressed lists
  alone: no apt-get update, no demand for root; where no lists can tell, a user
  without root or sudo is not stopped for it.
- apt-get, run as root or through a sudo that resets the environment as sudo
  does by default, gets DEBIAN_FRONTEND=noninteractive.
- A name of another architecture (wine32:i386) that dpkg does not have is
  refused, saying how to add it, and nothing is installed; where dpkg has it,
  it is installed with the rest.

Usage: test_deps.py [--root CHECKOUT] [unittest options]
"""

from __future__ import annotations

import gzip
import lzma
import os
import shutil
import subprocess
import tempfile
import unittest

import fakes

OPTIONAL = "fonts-liberation-sans-narrow"  # the name the programs group marks "?"

# apt-get: `indextargets` is the real one's (it reads the lists APT_CONFIG names);
# every other call is recorded, one line each: DEBIAN_FRONTEND as apt-get sees
# it, "sudo" when run through the fake sudo, and the arguments.
FAKE_APT_GET = """#!/bin/bash
for word; do
  [ "$word" = indextargets ] && exec {real} "$@"
done
printf '%s|%s|%s\\n' "${{DEBIAN_FRONTEND-unset}}" "${{FAKE_SUDO-}}" "$*" >>{log}
"""

# sudo with its default env_reset: the command starts with a new environment
# (PATH, HOME, TERM), plus the VAR=value words given before it.
FAKE_SUDO = """#!/bin/bash
assignments=()
while (($#)) && [[ $1 == [A-Za-z_]*=* ]]; do assignments+=("$1"); shift; done
exec {env} -i PATH="$PATH" HOME=/root TERM="${{TERM-dumb}}" FAKE_SUDO=sudo "${{assignments[@]}}" "$@"
"""

FAKE_ID = """#!/bin/bash
case "${{1-}}" in
  -u) echo {uid} ;;
  -un) echo tester ;;
  *) echo "uid={uid}(tester)" ;;
esac
"""

# dpkg-query -W -f='${{Status}}' NAME: every package is installed but those named.
FAKE_DPKG_QUERY = """#!/bin/bash
name=${{@: -1}}
for missing in {missing}; do
  [ "$name" = "$missing" ] && exit 1
done
printf 'install ok installed'
"""


# dpkg --print-architecture and --print-foreign-architectures, of a machine
# with the foreign architectures named.
FAKE_DPKG = """#!/bin/bash
case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) for arch in {foreign}; do echo "$arch"; done ;;
  *) exit 2 ;;
esac
"""


def paragraph(name: str) -> str:
    return (f"Package: {name}\nVersion: 1.0-1\nArchitecture: all\nMaintainer: Nobody <nobody@example.org>\n"
            f"Filename: pool/main/{name}_1.0-1_all.deb\nSize: 1000\nDescription: {name}\n\n")


class DepsScript(unittest.TestCase):
    def setUp(self):
        self.make_machine()

    def make_machine(self) -> None:
        """A new folder for the fake machine: its apt configuration, no lists yet."""
        self.work = tempfile.mkdtemp(prefix="deps-script-test.")
        self.addCleanup(shutil.rmtree, self.work)
        self.lists = os.path.join(self.work, "lists")
        self.log = os.path.join(self.work, "apt-get.log")
        etc = os.path.join(self.work, "etc")
        for folder in (self.lists + "/partial", etc + "/sources.list.d", etc + "/preferences.d",
                       os.path.join(self.work, "cache")):
            os.makedirs(folder)
        # Two sources, each with its list compressed in its own way.
        with open(os.path.join(etc, "sources.list"), "w", encoding="utf-8") as f:
            f.write("deb http://one.invalid/debian bookworm main\ndeb http://two.invalid/debian bookworm main\n")
        open(os.path.join(self.work, "status"), "w").close()
        self.apt_config = os.path.join(self.work, "apt.conf")
        with open(self.apt_config, "w", encoding="utf-8") as f:
            f.write(f'Dir::Etc "{etc}/";\nDir::State::lists "{self.lists}/";\nDir::State::status "{self.work}/status";\n'
                    f'Dir::Cache "{self.work}/cache/";\nDir::Cache::pkgcache "";\nDir::Cache::srcpkgcache "";\n'
                    'APT::Architecture "amd64";\nAPT::Architectures { "amd64"; };\nAcquire::Languages "none";\n')

    def write_lists(self, offered: list[str]) -> None:
        """The two sources' Packages lists, gzip and xz compressed (no plain
        *_Packages file), offering fonts-liberation and the names given."""
        stem = "_debian_dists_bookworm_main_binary-amd64_Packages"
        with gzip.open(os.path.join(self.lists, "one.invalid" + stem + ".gz"), "wt", encoding="utf-8") as f:
            f.write(paragraph("fonts-liberation"))
        with lzma.open(os.path.join(self.lists, "two.invalid" + stem + ".xz"), "wt", encoding="utf-8") as f:
            f.write("".join(paragraph(name) for name in offered))

    def run_deps(self, groups: list[str], *, uid: int, sudo: bool, missing: list[str],
                 foreign: list[str] | None = None) -> subprocess.CompletedProcess:
        bin_folder = os.path.join(self.work, "bin")
        stubs = {
            "apt-get": FAKE_APT_GET.format(real=shutil.which("apt-get"), log=self.log),
            "id": FAKE_ID.format(uid=uid),
            "dpkg-query": FAKE_DPKG_QUERY.format(missing=" ".join(missing) or "''"),
            "dpkg": FAKE_DPKG.format(foreign=" ".join(foreign or [])),
        }
        if sudo:
            stubs["sudo"] = FAKE_SUDO.format(env=os.path.realpath(shutil.which("env")))
        fakes.command_folder(bin_folder, ["bash", "env", "sort", "apt-cache"], stubs)
        environment = {"PATH": bin_folder, "APT_CONFIG": self.apt_config, "HOME": self.work, "LC_ALL": "C"}
        return subprocess.run([os.path.join(fakes.ROOT, "scripts", "deps.sh"), *groups], env=environment,
                              capture_output=True, text=True, timeout=60)

    def apt_get_calls(self) -> list[tuple[str, str, str]]:
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [tuple(line.rstrip("\n").split("|", 2)) for line in f]

    def test_an_optional_name_is_settled_from_compressed_lists(self):
        # (case, the lists offer the optional name, uid, sudo there, exit code, what the output must hold)
        cases = [
            ("not offered, a user without sudo", False, 1000, False, 0, None),
            ("not offered, root", False, 0, False, 0, None),
            # The lists are read: offered and missing, it is asked for.
            ("offered, a user without sudo", True, 1000, False, 1, rf"needs root:\s+{OPTIONAL}"),
        ]
        for label, offered, uid, sudo, code, named in cases:
            with self.subTest(label):
                self.make_machine()
                self.write_lists([OPTIONAL] if offered else ["fonts-dejavu-core"])
                result = self.run_deps(["programs"], uid=uid, sudo=sudo, missing=[OPTIONAL])
                output = result.stdout + result.stderr
                self.assertEqual(result.returncode, code, output)
                self.assertEqual(self.apt_get_calls(), [], "deps.sh ran apt-get where the lists had the answer")
                if named:
                    self.assertRegex(output, named)
                else:
                    self.assertNotIn("error", output)

    def test_an_optional_name_never_demands_root_without_lists(self):
        # No lists at all (apt-get update never ran) and no way to fetch them.
        result = self.run_deps(["programs"], uid=1000, sudo=False, missing=[OPTIONAL])
        output = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, output)
        self.assertIn(OPTIONAL, output, "the optional name left out is not named")
        self.assertEqual(self.apt_get_calls(), [])

    def test_a_missing_package_is_still_refused_without_root(self):
        result = self.run_deps(["build"], uid=1000, sudo=False, missing=["g++"])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("needs root: g++", result.stderr)
        self.assertIn("Run this script as root", result.stderr)
        self.assertEqual(self.apt_get_calls(), [])

    def test_apt_get_runs_noninteractive_as_root_and_through_sudo(self):
        for label, uid, sudo in [("root", 0, False), ("a user with sudo", 1000, True)]:
            with self.subTest(label):
                self.make_machine()
                result = self.run_deps(["build"], uid=uid, sudo=sudo, missing=["g++"])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                calls = self.apt_get_calls()
                self.assertEqual([args.split()[0] for _, _, args in calls], ["update", "install"], calls)
                for _, through, args in calls:
                    self.assertEqual(through, "sudo" if sudo else "", f"apt-get {args}")
                # The install is what debconf may ask questions in.
                frontend, _, args = calls[1]
                self.assertEqual(frontend, "noninteractive", f"apt-get {args} ran with DEBIAN_FRONTEND {frontend}")
                self.assertIn("--no-install-recommends", args)
                self.assertTrue(args.endswith(" g++"), args)

    def test_a_foreign_architecture_is_never_added(self):
        # (case, dpkg's foreign architectures, exit code)
        cases = [("without i386", [], 1), ("with i386", ["i386"], 0)]
        for label, foreign, code in cases:
            with self.subTest(label):
                self.make_machine()
                result = self.run_deps(["wine"], uid=0, sudo=False, missing=["wine", "wine32:i386"],
                                       foreign=foreign)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                calls = self.apt_get_calls()
                if code:
                    self.assertIn("wine32:i386 is of the i386 architecture", result.stderr)
                    self.assertIn("dpkg --add-architecture i386", result.stderr)
                    self.assertEqual(calls, [], "apt-get ran for a package it cannot install")
                else:
                    self.assertEqual([args.split()[0] for _, _, args in calls], ["update", "install"], calls)
                    self.assertTrue(calls[1][2].endswith(" wine wine32:i386"), calls[1][2])


if __name__ == "__main__":
    fakes.main(__doc__)
