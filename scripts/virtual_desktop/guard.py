"""Runs a command and ends every process it starts, however deep, when the command
ends, when this process is asked to end, or when its parent dies (even by SIGKILL).

    guard.py PARENT_PID GRACE COMMAND [ARGUMENT...]

A compositor and a session bus start processes of their own (XWayland, the bus's
daemon, services started on demand), and a change of user clears the kernel's
parent-death signal, so that signal set on the command alone leaves some of them
running once the test process is killed. The guard is a child subreaper
(PR_SET_CHILD_SUBREAPER): whatever its command starts stays its descendant even
when that process's own parent ends, so the guard finds every one in /proc. It
asks the kernel for SIGTERM when its parent dies (PR_SET_PDEATHSIG; the harness
sets that before exec as well, and PARENT_PID covers a parent that died before).

On SIGTERM, SIGINT or SIGHUP, or once the command has ended, it sends SIGTERM to
every descendant, SIGKILL after GRACE seconds to those left, and exits with the
command's exit code (128 + the signal's number when the command was ended by
one, or had not ended). File descriptors the guard inherits beyond 0 to 2 (a
server's ready pipe) go to the command, and the guard closes its own copies.
Only the Python standard library is used.
"""

from __future__ import annotations

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_PDEATHSIG = 1
PR_SET_CHILD_SUBREAPER = 36


class _Stop(Exception):
    pass


def _stop(signum, _frame):
    raise _Stop(signum)


def _prctl(option: int, value: int) -> None:
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(option, value, 0, 0, 0) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"prctl({option}) failed: {os.strerror(error)}")


def process_table() -> dict[int, tuple[int, int, str, str]]:
    """Every process now, read from /proc: pid -> (parent pid, start time in clock
    ticks, state, name). The start time tells a process from a later one that got
    the same pid."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
        except OSError:
            continue  # ended meanwhile
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        # After the name: state, parent pid, ...; the start time is the 20th field.
        fields = stat[stat.rindex(")") + 2:].split()
        table[int(entry)] = (int(fields[1]), int(fields[19]), fields[0], name)
    return table


def descendants(root: int, table: dict[int, tuple[int, int, str, str]]) -> list[int]:
    """The pids of `root`'s live descendants in `table` (zombies left out)."""
    children: dict[int, list[int]] = {}
    for pid, (parent, _, _, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], list(children.get(root, []))
    while todo:
        pid = todo.pop()
        if table[pid][2] != "Z":
            found.append(pid)
        todo += children.get(pid, [])
    return found


def _signal_all(pids: list[int], signum: int) -> None:
    for pid in pids:
        try:
            os.kill(pid, signum)
        except (ProcessLookupError, PermissionError):
            pass


def _reap(command: int, status: list[int]) -> None:
    """Reaps every ended child without waiting; notes the command's exit code."""
    while True:
        try:
            pid, code = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return
        if pid == command:
            status[0] = os.waitstatus_to_exitcode(code)


def end_tree(command: int, status: list[int], grace: float) -> None:
    """SIGTERM to every descendant, SIGKILL after `grace` seconds to those left; returns
    once none is left."""
    _signal_all(descendants(os.getpid(), process_table()), signal.SIGTERM)
    deadline = time.monotonic() + grace
    while True:
        _reap(command, status)
        left = descendants(os.getpid(), process_table())
        if not left:
            return
        if time.monotonic() >= deadline:
            _signal_all(left, signal.SIGKILL)
        time.sleep(0.02)


def main() -> int:
    if len(sys.argv) < 4:
        print(f"usage: {sys.argv[0]} PARENT_PID GRACE COMMAND [ARGUMENT...]", file=sys.stderr)
        return 2
    parent, grace, command = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3:]
    stops = {signal.SIGTERM, signal.SIGINT, signal.SIGHUP}
    status = [128 + signal.SIGTERM]
    child = 0
    # Held back until the command runs, so that a stop never comes between fork and exec.
    signal.pthread_sigmask(signal.SIG_BLOCK, stops)
    for signum in stops:
        signal.signal(signum, _stop)
    try:
        try:
            _prctl(PR_SET_CHILD_SUBREAPER, 1)
            _prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
        except OSError as error:
            print(f"guard.py: {error}; without it the processes of {command[0]} could outlive the test. "
                  "It needs Linux 3.4 or later and no seccomp filter that refuses prctl.", file=sys.stderr)
            return 125
        if os.getppid() != parent:
            return status[0]  # the parent died before the death signal was set
        passed = [int(fd) for fd in os.listdir("/proc/self/fd")
                  if int(fd) > 2 and _inheritable(int(fd))]

        def prepare() -> None:
            for signum in stops:
                signal.signal(signum, signal.SIG_DFL)
            signal.pthread_sigmask(signal.SIG_UNBLOCK, stops)
            _prctl(PR_SET_PDEATHSIG, signal.SIGTERM)

        try:
            process = subprocess.Popen(command, close_fds=False, preexec_fn=prepare)
        except OSError as error:
            print(f"guard.py: could not start {command[0]}: {error}; check that it is installed and on PATH.",
                  file=sys.stderr)
            return 127
        child = process.pid
        for fd in passed:
            os.close(fd)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, stops)
        while True:
            pid, code = os.waitpid(-1, 0)
            if pid == child:
                status[0] = os.waitstatus_to_exitcode(code)
                break
    except _Stop:
        pass
    finally:
        for signum in stops:
            signal.signal(signum, signal.SIG_IGN)
        signal.pthread_sigmask(signal.SIG_UNBLOCK, stops)
        end_tree(child, status, grace)
    code = status[0]
    return 128 - code if code < 0 else code


def _inheritable(fd: int) -> bool:
    try:
        return os.get_inheritable(fd)
    except OSError:
        return False  # the descriptor listdir itself used, closed by now


if __name__ == "__main__":
    sys.exit(main())
