#!/usr/bin/python3
"""A read-only pass-through of FOLDER at MOUNTPOINT whose attributes the kernel keeps for a minute,
as an NFS or CIFS share keeps them: a file rewritten in FOLDER still looks as it was through a
plain stat. Opens of *.TXT wait DELAY milliseconds, so that a run reads ahead; an open of GATE.TXT
waits until the path GATE exists. Each open, read and release is told on stderr.

Usage: caching_fs.py FOLDER MOUNTPOINT DELAY_MS GATE   (Debian: python3-fusepy, fuse3)
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError

from passthrough_fs import PassThrough, tell


class CachingPassThrough(PassThrough):
    def __init__(self, root, delay, gate):
        super().__init__(root, delay)
        self.gate = gate

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        self.hold(path)
        while path == "/GATE.TXT" and not os.path.exists(self.gate):
            time.sleep(0.02)
        tell("open", path)
        return os.open(self._real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        data = super().read(path, size, offset, fh)
        tell("read", path)
        return data

    def release(self, path, fh):
        super().release(path, fh)
        tell("release", path)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    FUSE(CachingPassThrough(os.path.realpath(sys.argv[1]), float(sys.argv[3]) / 1000,
                            sys.argv[4]),
         sys.argv[2], foreground=True, nothreads=False, ro=True, attr_timeout=60,
         entry_timeout=60)


if __name__ == "__main__":
    main()
