"""Both programs on native Wayland, ending while the compositor does not answer.

As a program ends on Wayland, the toolkit sends the compositor a round trip
(wl_display.sync) once the windows are gone and waits at most half a second for the
answer. Here the program reaches a headless Sway through a relay that passes every
message on until the window is to be closed; from then on it holds back the first
wl_display.sync the program sends, and everything after it, so that round trip is
never answered while all that came before it is. The program must still end at once
with exit code 0 and say once on stderr that the compositor did not answer.

Usage: test_wayland_unanswered.py --quorrin PATH --mabble PATH [unittest options]
"""

from __future__ import annotations

import array
import os
import socket
import struct
import sys
import threading
import unittest
from typing import Optional

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "virtual_desktop"))
import harness  # noqa: E402
import wayland  # noqa: E402

QUORRIN = ""
MABBLE = ""

# The toolkit waits half a second; a second more covers Qt's own teardown on a busy
# machine. Built with the sanitizers a program then still checks its memory for leaks.
EXIT_SECONDS = 10.0 if "ASAN_OPTIONS" in os.environ else 1.5
WARNING = "the Wayland compositor did not confirm within 500 ms"

DISPLAY_OBJECT = 1  # wl_display, the object every connection starts with
SYNC_OPCODE = 0  # wl_display.sync
MAX_FDS = 28  # libwayland's limit of descriptors passed with one message


class Relay:
    """A Wayland socket of its own that passes each client's connection on to Sway,
    with the descriptors sent along (keymaps, shared-memory pools). Once `hold` is
    set, the first wl_display.sync a client sends and everything after it stay here."""

    def __init__(self, path: str, compositor: str):
        self.path = path
        self.compositor = compositor
        self.hold = threading.Event()
        self.held = threading.Event()  # set once a wl_display.sync has been held back
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(self.path)
        self._listener.listen()
        self._sockets: list[socket.socket] = [self._listener]
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self) -> None:
        for sock in self._sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()
        os.unlink(self.path)

    def _accept(self) -> None:
        while True:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return  # closed
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.compositor)
            self._sockets += [client, server]
            threading.Thread(target=self._pass, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pass, args=(server, client, False), daemon=True).start()

    def _pass(self, source: socket.socket, target: socket.socket, from_client: bool) -> None:
        pending = b""
        fds: list[int] = []
        holding = False
        while True:
            try:
                data, ancillary, _, _ = source.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * 4))
            except OSError:
                data, ancillary = b"", []
            if not data:
                for fd in fds:
                    os.close(fd)
                try:
                    target.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            for level, kind, payload in ancillary:
                if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                    received = array.array("i")
                    received.frombytes(payload[:len(payload) - len(payload) % received.itemsize])
                    fds.extend(received)
            if holding:
                continue
            pending += data
            # Whole messages only: a header of the object's id and (size << 16 | opcode).
            ready = 0
            while len(pending) - ready >= 8:
                sender, size_and_opcode = struct.unpack_from("=II", pending, ready)
                size = size_and_opcode >> 16
                if size < 8 or len(pending) - ready < size:
                    break
                if (from_client and self.hold.is_set() and sender == DISPLAY_OBJECT
                        and size_and_opcode & 0xFFFF == SYNC_OPCODE):
                    holding = True
                    self.held.set()
                    break
                ready += size
            if ready:
                # Descriptors travel with the first bytes passed on after they came:
                # the compositor takes them in order as the messages need them.
                ancillary_out = ([(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds).tobytes())]
                                 if fds else [])
                try:
                    sent = 0
                    while sent < ready:
                        sent += target.sendmsg([pending[sent:ready]], ancillary_out if sent == 0 else [])
                except OSError:
                    return
                for fd in fds:
                    os.close(fd)
                fds = []
                pending = pending[ready:]


class UnansweredRoundTripTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.sway = wayland.Sway().__enter__()
        cls.programs = wayland.WaylandPrograms(cls.sway)

    @classmethod
    def tearDownClass(cls):
        cls.sway.__exit__(None, None, None)

    def relayed_window(self, relay: Relay, program: harness.Program) -> dict:
        """Sway's node for the program's window; through the relay Sway sees this
        process as the client, so the window is the one of this process's pid."""
        def probe() -> Optional[dict]:
            if not program.running():
                raise harness.HarnessError(f"{program.args[0]} ended (exit code {program.process.returncode}) "
                                           f"before its window appeared. Its output:\n{program.output()}")
            for node in self.sway.windows():
                if node["pid"] == os.getpid() and node.get("name") == "Form1" and node.get("visible"):
                    return node
            return None
        return harness.wait_for(f"the Wayland window of {program.args[0]} through the relay {relay.path}", probe,
                                timeout=15)

    def test_a_program_ends_at_once_and_says_so_when_the_compositor_does_not_answer(self):
        for executable in (QUORRIN, MABBLE):
            name = os.path.basename(executable)
            with self.subTest(program=name):
                relay = Relay(os.path.join(self.sway.folder, f"relay-{name}"), self.sway.socket)
                self.addCleanup(relay.close)
                program = harness.Program(self.programs, [executable], environment={"WAYLAND_DISPLAY": relay.path})
                self.addCleanup(program.end)
                node = self.relayed_window(relay, program)
                relay.hold.set()
                self.sway.swaymsg(f"[con_id={node['id']}]", "kill")
                code, seconds = wayland.wait_exit(program, EXIT_SECONDS)
                if code is None:
                    program.end()
                output = program.output()
                self.assertTrue(relay.held.is_set(), f"{name} sent no wl_display.sync after its window was "
                                "closed, so the relay held nothing back and the test proves nothing; the toolkit "
                                "should have sent one as the program ended. Its output:\n" + output)
                self.assertEqual(code, 0, f"{name} did not end with exit code 0 within {EXIT_SECONDS:g} s of the "
                                 f"close while its round trip went unanswered (exit code {code}, None for still "
                                 f"running, after {seconds:.2f} s). Its output:\n{output}")
                self.assertEqual(output.count(WARNING), 1, f"{name} must say once that the compositor did not "
                                 f"answer (\"{name}: {WARNING} ...\"). Its output:\n{output}")
                self.assertIn(f"{name}: {WARNING}", output)


if __name__ == "__main__":
    harness.run_tests(__doc__, globals(), QUORRIN="the Quorrin executable", MABBLE="the Mabble executable")
