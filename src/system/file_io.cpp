#include "system/file_io.h"

#include <cerrno>
#include <new>
#include <utility>

#include "messages/messages.h"

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

std::string folderOf(const std::string& path) {
    const auto separator = path.find_last_of(file_io::kSeparators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string nameOf(const std::string& path) {
    return path.substr(folderOf(path).size());
}

namespace file_io {

bool isFolder(const std::string& path) {
    return kindAt(path) == FileKind::Folder;
}

bool isMissing(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
#ifdef ELOOP
        case ELOOP:
#endif
            return true;
        case EACCES: {
            // A file that exists but cannot be read is a failure; one behind a folder the user
            // may not enter cannot be seen at all.
            const auto kind = kindAt(path);
            return !kind || *kind == FileKind::Folder;
        }
        default:
            return isFolder(path);
    }
}

std::int32_t openFailureNumber(int error, bool reading) {
    switch (error) {
        case ENOENT:
            return reading ? failure_number::kFileNotFound : failure_number::kPathNotFound;
        case ENOTDIR:
            return failure_number::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
#ifdef _WIN32
        case EBUSY:  // held open by another program: numbered as the runtime's EACCES always was
#endif
            return failure_number::kPermissionDenied;
        case ENOSPC:
            return failure_number::kDiskFull;
        default:
            return failure_number::kPathFileAccess;
    }
}

void failOpen(const std::string& path, bool reading, int error, const std::string& reason) {
    const char* what = reading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(openFailureNumber(error, reading), what + path + ": " + reason);
}

void failWrite(const std::string& path, int error) {
    const bool full = error == ENOSPC || error == EFBIG
#ifdef EDQUOT
                      || error == EDQUOT
#endif
        ;
    throw Failure(full ? failure_number::kDiskFull : failure_number::kDeviceIo,
                  "Cannot write output file " + path + ": " + reasonOf(error));
}

Bytes allocate(std::size_t size) {
    Bytes bytes(static_cast<char*>(std::malloc(size)));
    if (!bytes) {
        throw std::bad_alloc();
    }
    return bytes;
}

void grow(Bytes& bytes, std::size_t size) {
    auto* larger = static_cast<char*>(std::realloc(bytes.get(), size));
    if (larger == nullptr) {
        throw std::bad_alloc();
    }
    (void)bytes.release();
    bytes.reset(larger);
}

}  // namespace file_io
