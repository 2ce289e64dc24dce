"""What the tests' FUSE file systems share: FOLDER passed through as it is, a failed call told
as the system told it, and opens of *.TXT held DELAY seconds so that a run lasts."""

import errno
import os
import time

from fusepy import FuseOSError, Operations


def tell(*words):
    """One line on stderr in one write: the calls of several threads never mix their words."""
    os.write(2, (" ".join(words) + "\n").encode())


class PassThrough(Operations):
    use_ns = True

    def __init__(self, root, delay):
        self.root = root
        self.delay = delay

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
        # fusepy wants the times under their plain names, in nanoseconds when use_ns is set.
        for name in ("st_atime", "st_mtime", "st_ctime"):
            found[name] = found.pop(name + "_ns")
        return found

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def hold(self, path):
        """The wait of a slow share, before an open of a statistics file."""
        if path.endswith(".TXT"):
            time.sleep(self.delay)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)
