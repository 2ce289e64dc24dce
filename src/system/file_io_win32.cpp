#include "system/file_io_win32.h"

#include <winternl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>

#include <sys/stat.h>

#include "system/utf16_win32.h"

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

// The C library's own mapping, for the errors a file's open, read or write can end in, and a few
// it leaves as EINVAL that say plainly what they are.
int errnoOf(DWORD error) {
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
        case ERROR_SHARING_VIOLATION:
            return EBUSY;  // held open by another program: reasonOf gives the system's words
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

std::wstring systemPath(const std::string& path) {
    std::wstring given = wideOf(path);
    constexpr std::wstring_view kLong = L"\\\\?\\";
    if (given.empty() || given.starts_with(kLong)) {
        return given;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()),
                                              full.data(), nullptr);
        if (size == 0) {
            return given;
        }
        const bool fits = size < full.size();  // else the size it needs, its NUL counted
        full.resize(fits ? size : size + 1);
        if (fits) {
            break;
        }
    }
    constexpr std::wstring_view kDevice = L"\\\\.\\";
    constexpr std::wstring_view kShare = L"\\\\";
    if (full.size() < MAX_PATH || full.starts_with(kDevice)) {
        return full;
    }
    if (full.starts_with(kShare)) {
        return std::wstring(kLong) + L"UNC\\" + full.substr(kShare.size());
    }
    return std::wstring(kLong) + full;
}

HANDLE nativeOf(const FileHandle& file) {
    return reinterpret_cast<HANDLE>(file.get());
}

namespace {

// What NtQueryInformationFile's class for everything at once puts first; the name after it is not
// needed, so a buffer too small for it still tells the rest.
struct AllInformation {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    LARGE_INTEGER index;
};
static_assert(offsetof(AllInformation, index) == 64, "the layout the system fills");
constexpr auto kAllInformation = static_cast<FILE_INFORMATION_CLASS>(18);
constexpr NTSTATUS kBufferOverflow = static_cast<NTSTATUS>(0x80000005);

// Windows tells a folder by its attributes; anything else a disk holds is read as a file.
file_io::FileKind kindOf(DWORD attributes) {
    using file_io::FileKind;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
}

std::int64_t unitsOf(const FILETIME& time) {
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                     time.dwLowDateTime);
}

// The query by name that asks for size, times and attributes at once; winternl.h lacks it.
// NOLINTNEXTLINE(readability-identifier-naming): the system's name
extern "C" NTSTATUS NTAPI NtQueryFullAttributesFile(POBJECT_ATTRIBUTES attributes,
                                                    PFILE_NETWORK_OPEN_INFORMATION information);
constexpr ULONG kCaseInsensitive = 0x40;  // OBJ_CASE_INSENSITIVE, as every Win32 call asks

// One call reads or writes at most this much: the count is a DWORD.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

}  // namespace

bool FileHandle::close() {
    const NativeHandle handle = std::exchange(handle_, -1);
    if (handle < 0 || ::CloseHandle(reinterpret_cast<HANDLE>(handle))) {
        return true;
    }
    errno = errnoOf(::GetLastError());
    return false;
}

void ignoreWriteSignals() {}  // Windows ends no process for a failed write

std::string inCodePage(const std::string& name, unsigned codePage) {
    if (name.empty() || codePage == CP_UTF8) {
        return name;
    }
    const std::wstring wide = wideOf(name);
    const int length = static_cast<int>(wide.size());
    // No best fit: a character the code page lacks shows as "?", never as a look-alike.
    const int size = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                           nullptr, 0, "?", nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    if (size <= 0 || ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                           text.data(), size, "?", nullptr) != size) {
        return name;  // a code page the system cannot write in: the name as it is, not nothing
    }
    return text;
}

std::string inSystemCodePage(const std::string& name) {
    return inCodePage(name, ::GetACP());
}

namespace file_io {

// Names are UTF-8 in the core and UTF-16 at every system call, so that every name opens and the
// same-file test sees what the reads see. Others may read, write, rename or delete the file
// while the run holds it, but none may rename another file over it: that is why a file is
// opened ahead of its turn only when it is small enough to be read whole and closed at once.
FileHandle openForReading(const std::string& path) {
    const HANDLE handle = ::CreateFileW(systemPath(path).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOf(::GetLastError());
        return FileHandle();
    }
    return FileHandle(reinterpret_cast<NativeHandle>(handle));
}

std::int64_t now() {
    FILETIME time{};
    ::GetSystemTimePreciseAsFileTime(&time);
    return unitsOf(time);
}

// Windows holds no file ahead that it has not read whole, so nothing asks.
void readSoon(const FileHandle& /*file*/, std::uint64_t /*bytes*/) {}

long long readSome(const FileHandle& file, char* into, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(nativeOf(file), into, static_cast<DWORD>(std::min(size, kMostAtOnce)), &got,
                    nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return 0;  // the writer has gone: the end, as the C library says
        }
        errno = errnoOf(error);
        return -1;
    }
    return got;
}

long long writeSome(const FileHandle& file, const char* from, std::size_t size) {
    DWORD wrote = 0;
    if (!::WriteFile(nativeOf(file), from, static_cast<DWORD>(std::min(size, kMostAtOnce)), &wrote,
                     nullptr)) {
        errno = errnoOf(::GetLastError());
        return -1;
    }
    return wrote;
}

// One information call for kind, size and file index: the volume, which the system's own
// GetFileInformationByHandle also asks for, costs more than the open itself under Wine, and is
// asked by sameFile only of a file whose index matches. Measured once under Wine 8, 1,000 small
// files opened and closed (medians of 7, 2026-12-17): 0.12 s alone, 0.26 s with this call,
// 0.87 s with GetFileInformationByHandle instead; a figure of Wine, none of Windows exists.
std::optional<FileStatus> statusOf(const FileHandle& file) {
    const HANDLE handle = nativeOf(file);
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        errno = errnoOf(::GetLastError());
        return std::nullopt;
    }
    if (type != FILE_TYPE_DISK) {
        return FileStatus{FileKind::Other, 0, {}};
    }
    alignas(8) char buffer[sizeof(AllInformation) + 512] = {};
    IO_STATUS_BLOCK done{};
    const NTSTATUS status =
        ::NtQueryInformationFile(handle, &done, buffer, sizeof buffer, kAllInformation);
    if (status != 0 && status != kBufferOverflow) {
        BY_HANDLE_FILE_INFORMATION info{};
        const FileIdentity identity = identityOf(handle, &info);
        if (identity == FileIdentity{}) {
            errno = errnoOf(::GetLastError());
            return std::nullopt;
        }
        // No change time here: the write time stands for both.
        const std::int64_t written = unitsOf(info.ftLastWriteTime);
        return FileStatus{kindOf(info.dwFileAttributes),
                          (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, identity,
                          written, written};
    }
    AllInformation all{};
    std::memcpy(&all, buffer, sizeof all);
    return FileStatus{kindOf(all.basic.FileAttributes),
                      static_cast<std::uint64_t>(all.standard.EndOfFile.QuadPart),
                      {0, static_cast<std::uint64_t>(all.index.QuadPart)},
                      all.basic.LastWriteTime.QuadPart,
                      all.basic.ChangeTime.QuadPart};
}

bool sameFile(const FileHandle& file, const FileIdentity& known, const FileIdentity& other) {
    if (known.inode != other.inode) {
        return false;
    }
    return known.device != 0 ? known.device == other.device : identityOf(nativeOf(file)) == other;
}

// Through statusAt, not the C library's stat, which takes the "?" of a long name for a wildcard.
std::optional<FileKind> kindAt(const std::string& path) {
    const auto status = statusAt(path);
    if (!status) {
        return std::nullopt;
    }
    return status->kind;
}

std::string reasonOf(int error) {
    if (error == EBUSY) {
        return systemTextOf(ERROR_SHARING_VIOLATION);
    }
    return std::strerror(error != 0 ? error : EIO);
}

// The file is opened for its attributes only, which reads nothing of it and keeps no one from
// it, so that its identity takes the same form as statusOf's.
std::optional<FileStatus> statusAt(const std::string& path) {
    const HANDLE handle = ::CreateFileW(
        systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const FileHandle file(reinterpret_cast<NativeHandle>(handle));
    return statusOf(file);
}

std::optional<FileStatus> versionAt(const std::string& path) {
    UNICODE_STRING name{};
    if (!::RtlDosPathNameToNtPathName_U(nativePath(path).c_str(), &name, nullptr, nullptr)) {
        return std::nullopt;
    }
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.ObjectName = &name;
    attributes.Attributes = kCaseInsensitive;
    FILE_NETWORK_OPEN_INFORMATION information{};
    const NTSTATUS status = ::NtQueryFullAttributesFile(&attributes, &information);
    ::RtlFreeUnicodeString(&name);
    if (status != 0) {
        return std::nullopt;
    }
    return FileStatus{kindOf(information.FileAttributes),
                      static_cast<std::uint64_t>(information.EndOfFile.QuadPart),
                      {},
                      information.LastWriteTime.QuadPart,
                      information.ChangeTime.QuadPart};
}

unsigned usableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return std::thread::hardware_concurrency();
}

}  // namespace file_io
