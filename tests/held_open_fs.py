#!/usr/bin/python3
"""A writable pass-through of FOLDER at MOUNTPOINT whose opens of HELD.TXT wait until the path
GATE exists (a minute at most), as a share that stops answering; each such open is told on
stderr as it starts. Opens of every other *.TXT wait DELAY milliseconds, so that a run reads
ahead. The close of a *.full file fails for want of room, as a full share tells a write late. Runs in the foreground until unmounted (fusermount -u MOUNTPOINT).

Usage: held_open_fs.py FOLDER MOUNTPOINT DELAY_MS GATE   (Debian: python3-fusepy, fuse3)
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError

from passthrough_fs import tell
from writable_fs import WritablePassThrough


class HeldOpenPassThrough(WritablePassThrough):
    def __init__(self, root, delay, gate):
        super().__init__(root, delay)
        self.gate = gate

    def open(self, path, flags):
        if path == "/HELD.TXT":
            tell("held", path)
            deadline = time.monotonic() + 60
            while not os.path.exists(self.gate) and time.monotonic() < deadline:
                time.sleep(0.02)
        return super().open(path, flags)

    def flush(self, path, fh):
        if path.endswith(".full"):
            raise FuseOSError(errno.ENOSPC)
        return 0


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    FUSE(HeldOpenPassThrough(os.path.realpath(sys.argv[1]), float(sys.argv[3]) / 1000,
                             sys.argv[4]),
         sys.argv[2], foreground=True, nothreads=False, allow_other=False,
         default_permissions=True)


if __name__ == "__main__":
    main()
