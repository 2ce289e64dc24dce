#!/usr/bin/env python3
"""A converter that leads its own session (a terminal's window started it, as `xterm -e` does)
ends by SIGHUP when its terminal hangs up, the output it made taken away: the system tells the
hangup to the session's leader alone. Here the run waits for names on a pipe held open."""
import os
import pty
import signal
import sys
import tempfile
import time

convert = sys.argv[1]
with tempfile.TemporaryDirectory() as folder:
    output = os.path.join(folder, "out.csv")
    names, held = os.pipe()
    pid, terminal = pty.fork()
    if pid == 0:
        os.dup2(names, 0)
        os.execv(convert, [convert, "-o", output, "--files-from=-"])
    os.close(names)
    time.sleep(1)  # until the run waits for names
    os.close(terminal)
    until = time.monotonic() + 5
    ended = 0
    while ended == 0 and time.monotonic() < until:
        ended, status = os.waitpid(pid, os.WNOHANG)
        time.sleep(0.05)
    if ended == 0:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        sys.exit("the hangup did not end the run")
    if not os.WIFSIGNALED(status) or os.WTERMSIG(status) != signal.SIGHUP:
        sys.exit(f"the run ended with wait status {status:#x}, not by SIGHUP")
    if os.path.lexists(output):
        sys.exit("the output made for the run was left")
    os.close(held)
