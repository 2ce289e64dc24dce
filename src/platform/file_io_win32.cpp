#include "platform/file_io_win32.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "platform/win32_text.h"

FileIdentity identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
    BY_HANDLE_FILE_INFORMATION got{};
    if (!::GetFileInformationByHandle(handle, &got)) {
        return {};
    }
    if (info != nullptr) {
        *info = got;
    }
    return {got.dwVolumeSerialNumber + 1,  // never the {} of a file that could not be asked
            (std::uint64_t{got.nFileIndexHigh} << 32) | got.nFileIndexLow};
}

bool FileHandle::close() {
    const int handle = std::exchange(handle_, -1);
    return handle < 0 || ::_close(handle) == 0;
}

void ignoreWriteSignals() {}  // Windows ends no process for a failed write

// Names are UTF-8 in the core and UTF-16 at every system call, so that every name opens and the
// same-file test sees what the reads see.
FileHandle openNative(const std::string& path, int flags) {
    FileHandle opened(
        ::_wopen(nativePath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE));
    // The runtime says EACCES for a file a spreadsheet holds open as for one we may not touch;
    // only the system's own error, still at hand here, tells the user which.
    if (opened.get() < 0 && errno == EACCES && _doserrno == ERROR_SHARING_VIOLATION) {
        errno = EBUSY;
    }
    return opened;
}

std::string inCodePage(const std::string& name, unsigned codePage) {
    if (name.empty() || codePage == CP_UTF8) {
        return name;
    }
    const std::wstring wide = wideOf(name);
    const int length = static_cast<int>(wide.size());
    // No best fit: a character the code page lacks shows as "?", never as a look-alike.
    const int size = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                           nullptr, 0, "?", nullptr);
    if (size <= 0) {
        return name;  // a code page the system cannot write in: the name as it is, not nothing
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, text.data(), size,
                          "?", nullptr);
    return text;
}

std::string inSystemCodePage(const std::string& name) {
    return inCodePage(name, ::GetACP());
}

namespace file_io {

namespace {

FileKind kindOf(unsigned mode) {
    switch (mode & _S_IFMT) {
        case _S_IFREG:
            return FileKind::Regular;
        case _S_IFDIR:
            return FileKind::Folder;
        default:
            return FileKind::Other;
    }
}

// One call reads or writes at most this much: the count is an unsigned int.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

}  // namespace

FileHandle openForReading(const std::string& path) {
    return openNative(path, _O_RDONLY);
}

long long readSome(const FileHandle& file, char* into, std::size_t size) {
    return ::_read(file.get(), into, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

long long writeSome(const FileHandle& file, const char* from, std::size_t size) {
    return ::_write(file.get(), from, static_cast<unsigned>(std::min(size, kMostAtOnce)));
}

std::optional<FileStatus> statusOf(const FileHandle& file) {
    struct _stat64 status {};
    if (::_fstat64(file.get(), &status) != 0) {
        return std::nullopt;
    }
    auto* const handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.get()));
    return FileStatus{kindOf(status.st_mode), static_cast<std::uint64_t>(status.st_size),
                      identityOf(handle)};
}

std::optional<FileKind> kindAt(const std::string& path) {
    struct _stat64 status {};
    if (::_wstat64(nativePath(path).c_str(), &status) != 0) {
        return std::nullopt;
    }
    return kindOf(status.st_mode);
}

std::string reasonOf(int error) {
    if (error == EBUSY) {
        return systemTextOf(ERROR_SHARING_VIOLATION);
    }
    return std::strerror(error != 0 ? error : EIO);
}

}  // namespace file_io

namespace file_io {

// Windows's stat gives no file numbers: the file is opened, but for its attributes only, which
// reads nothing of it.
std::optional<FileStatus> statusAt(const std::string& path) {
    const HANDLE handle = ::CreateFileW(
        nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const FileIdentity identity = identityOf(handle, &info);
    ::CloseHandle(handle);
    if (identity == FileIdentity{}) {
        return std::nullopt;
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return FileStatus{folder ? FileKind::Folder : FileKind::Regular,
                      (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, identity};
}

}  // namespace file_io
