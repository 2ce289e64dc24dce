/*
 * Turns POSIX errno values into SystemError records worded by strerror, and sorts them for
 * callers. It decides whether a failed path counts as absent and which failure number a failed
 * open or write gets. When errno alone cannot settle absence, isMissing looks at the path again
 * through kindAt or isFolder.
 */
#include <cerrno>
#include <cstring>

#include "messages/messages.h"
#include "system/file_errors.h"
#include "system/file_io.h"

namespace file_io {

SystemError lastError() {
    return errorOf(errno);
}

SystemError errorOf(NativeError code) {
    // A zero code takes EIO's words, so a failure is never worded as if nothing went wrong.
    return {code, std::strerror(code != 0 ? code : EIO)};
}

bool isMissing(const SystemError& error, const std::string& path) {
    switch (error.code) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return true;
        case EACCES: {
            // A file that exists but cannot be read is a failure; one behind a folder the user
            // may not enter cannot be seen at all.
            const auto kind = kindAt(path);
            return !kind || *kind == FileKind::Folder;
        }
        default:
            // Any other error counts as missing only when a folder sits at the path, such as a
            // folder given where a file was asked.
            return isFolder(path);
    }
}

std::int32_t openFailureNumber(const SystemError& error, bool reading) {
    switch (error.code) {
        case ENOENT:
            return reading ? failure_number::kFileNotFound : failure_number::kPathNotFound;
        case ENOTDIR:
            return failure_number::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return failure_number::kPermissionDenied;
        case ENOSPC:
            return failure_number::kDiskFull;
        default:
            return failure_number::kPathFileAccess;
    }
}

std::int32_t writeFailureNumber(const SystemError& error) {
    // EFBIG and EDQUOT, a file-size or quota limit, are reported as a full disk, the same as
    // ENOSPC.
    const bool full = error.code == ENOSPC || error.code == EFBIG || error.code == EDQUOT;
    return full ? failure_number::kDiskFull : failure_number::kDeviceIo;
}

}  // namespace file_io
