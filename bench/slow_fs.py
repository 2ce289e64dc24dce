#!/usr/bin/python3
"""A read-only pass-through of FOLDER at MOUNTPOINT that waits DELAY milliseconds before every open
and every read, as a network share or a scanned disk answers: what a run that reads one file at a
time waits for. Runs in the foreground until unmounted (fusermount -u MOUNTPOINT).

Usage: slow_fs.py FOLDER MOUNTPOINT [DELAY_MS]   (Debian: python3-fusepy, fuse3)
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowPassThrough(Operations):
    use_ns = True

    def __init__(self, root, delay):
        self.root = root
        self.delay = delay

    def _real(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path))
        except OSError as error:
            raise FuseOSError(error.errno) from error
        keys = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime_ns",
                "st_mtime_ns", "st_ctime_ns")
        found = {key: getattr(st, key) for key in keys}
        # fusepy wants the times under their plain names, in nanoseconds when use_ns is set.
        for name in ("st_atime", "st_mtime", "st_ctime"):
            found[name] = found.pop(name + "_ns")
        return found

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        time.sleep(self.delay)
        return os.open(self._real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        time.sleep(self.delay)
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    delay = float(sys.argv[3]) / 1000 if len(sys.argv) == 4 else 0.001
    # Threads, so that readers in parallel wait side by side as they would on a share.
    # Open to every user when root mounts it, so that Wine's unprivileged user reads it too.
    FUSE(SlowPassThrough(os.path.realpath(sys.argv[1]), delay), sys.argv[2], foreground=True,
         nothreads=False, ro=True, allow_other=os.geteuid() == 0)


if __name__ == "__main__":
    main()
