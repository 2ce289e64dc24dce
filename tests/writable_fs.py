#!/usr/bin/python3
"""A pass-through of FOLDER at MOUNTPOINT that may be written, as a FUSE share is: no unnamed
files, so a run's new file has a name for the whole run. Opens of *.TXT wait DELAY milliseconds,
so that a run lasts. Runs in the foreground until unmounted (fusermount -u MOUNTPOINT).

Usage: writable_fs.py FOLDER MOUNTPOINT [DELAY_MS]   (Debian: python3-fusepy, fuse3)
"""

import errno
import os
import sys

from fusepy import FUSE, FuseOSError

from passthrough_fs import PassThrough


class WritablePassThrough(PassThrough):
    def access(self, path, mode):
        if not os.access(self._real(path), mode):
            raise FuseOSError(errno.EACCES)

    def open(self, path, flags):
        self.hold(path)
        return os.open(self._real(path), flags & ~os.O_CREAT)

    def create(self, path, mode, fi=None):
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._real(path), length)

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def flush(self, path, fh):
        return 0

    def unlink(self, path):
        os.unlink(self._real(path))

    def rename(self, old, new):
        os.rename(self._real(old), self._real(new))

    def mkdir(self, path, mode):
        os.mkdir(self._real(path), mode)

    def rmdir(self, path):
        os.rmdir(self._real(path))

    def chmod(self, path, mode):
        os.chmod(self._real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self._real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self._real(path), ns=times)

    def statfs(self, path):
        st = os.statvfs(self._real(path))
        keys = ("f_bavail", "f_bfree", "f_blocks", "f_bsize", "f_favail", "f_ffree", "f_files",
                "f_flag", "f_frsize", "f_namemax")
        return {key: getattr(st, key) for key in keys}


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    delay_ms = float(sys.argv[3]) if len(sys.argv) == 4 else 0.0
    FUSE(WritablePassThrough(sys.argv[1], delay_ms / 1000.0), sys.argv[2], foreground=True,
         nothreads=False, allow_other=False, default_permissions=True)
