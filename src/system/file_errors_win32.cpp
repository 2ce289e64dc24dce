#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "messages/messages.h"
#include "system/file_errors.h"
#include "system/file_io.h"
#include "system/file_io_win32.h"
#include "system/utf16_win32.h"

namespace {

// The C library's numbering of the errors a file's open, read or write can end in, and a few it
// leaves as EINVAL that say plainly what they are: the input's and a write's words are the
// runtime's words for them, which the program has shown from its first release. The number only
// finds the words; what a failure is numbered is decided from the system's own error.
int runtimeNumberOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_NO_MORE_FILES:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
            return ENOENT;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_ACCESS_DENIED:
        case ERROR_LOCK_VIOLATION:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_CANNOT_MAKE:
        case ERROR_WRITE_PROTECT:
        case ERROR_DRIVE_LOCKED:
        case ERROR_CURRENT_DIRECTORY:
            return EACCES;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        default:
            return EINVAL;
    }
}

}  // namespace

SystemError outputErrorOf(DWORD error) {
    return {error, systemTextOf(error) + " (system error " + std::to_string(error) + ")"};
}

namespace file_io {

SystemError lastError() {
    return errorOf(::GetLastError());
}

// Held open by another program: in the system's words, where the runtime's would say
// "Permission denied".
SystemError errorOf(NativeError code) {
    if (code == ERROR_SHARING_VIOLATION) {
        return {code, systemTextOf(code)};
    }
    return {code, std::strerror(code != ERROR_SUCCESS ? runtimeNumberOf(code) : EIO)};
}

namespace {

// The groups the runtime's numbering draws, which the failure numbers follow too.
bool isNotFound(DWORD error) {
    return runtimeNumberOf(error) == ENOENT;
}

bool isDenied(DWORD error) {
    return runtimeNumberOf(error) == EACCES;
}

}  // namespace

bool isMissing(const SystemError& error, const std::string& path) {
    if (isNotFound(error.code) || error.code == ERROR_DIRECTORY) {
        return true;
    }
    if (isDenied(error.code)) {
        // A file that exists but cannot be read is a failure; one behind a folder the user may
        // not enter cannot be seen at all.
        const auto kind = kindAt(path);
        return !kind || *kind == FileKind::Folder;
    }
    return isFolder(path);
}

std::int32_t openFailureNumber(const SystemError& error, bool reading) {
    if (isNotFound(error.code)) {
        return reading ? failure_number::kFileNotFound : failure_number::kPathNotFound;
    }
    if (error.code == ERROR_DIRECTORY) {
        return failure_number::kPathNotFound;
    }
    // Held open by another program is denied too.
    if (isDenied(error.code) || error.code == ERROR_SHARING_VIOLATION) {
        return failure_number::kPermissionDenied;
    }
    return writeFailureNumber(error) == failure_number::kDiskFull ? failure_number::kDiskFull
                                                                  : failure_number::kPathFileAccess;
}

std::int32_t writeFailureNumber(const SystemError& error) {
    const bool full = error.code == ERROR_DISK_FULL || error.code == ERROR_HANDLE_DISK_FULL;
    return full ? failure_number::kDiskFull : failure_number::kDeviceIo;
}

}  // namespace file_io
