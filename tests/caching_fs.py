#!/usr/bin/python3
"""A read-only pass-through of FOLDER at MOUNTPOINT whose attributes the kernel keeps for a minute,
as an NFS or CIFS share keeps them: a file rewritten in FOLDER still looks as it was through a
plain stat. Opens of *.TXT wait DELAY milliseconds, so that a run reads ahead; an open of GATE.TXT
waits until the path GATE exists. Each open and release is told on stderr.

Usage: caching_fs.py FOLDER MOUNTPOINT DELAY_MS GATE   (Debian: python3-fusepy, fuse3)
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class CachingPassThrough(Operations):
    use_ns = True

    def __init__(self, root, delay, gate):
        self.root = root
        self.delay = delay
        self.gate = gate

    def _real(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def __call__(self, op, path, *args):
        try:
            return super().__call__(op, path, *args)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO) from error

    def getattr(self, path, fh=None):
        st = os.lstat(self._real(path))
        keys = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime_ns",
                "st_mtime_ns", "st_ctime_ns", "st_ino")
        found = {key: getattr(st, key) for key in keys}
        for name in ("st_atime", "st_mtime", "st_ctime"):
            found[name] = found.pop(name + "_ns")
        return found

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        if path.endswith(".TXT"):
            time.sleep(self.delay)
        while path == "/GATE.TXT" and not os.path.exists(self.gate):
            time.sleep(0.02)
        print("open", path, file=sys.stderr, flush=True)
        return os.open(self._real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
        print("release", path, file=sys.stderr, flush=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    FUSE(CachingPassThrough(os.path.realpath(sys.argv[1]), float(sys.argv[3]) / 1000,
                            sys.argv[4]),
         sys.argv[2], foreground=True, nothreads=False, ro=True, attr_timeout=60,
         entry_timeout=60)


if __name__ == "__main__":
    main()
