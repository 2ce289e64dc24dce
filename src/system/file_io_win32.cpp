#include "system/file_io_win32.h"

#include <winternl.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>

#include <sys/stat.h>

#include "messages/messages.h"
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

// A path in the NT form the system wrote for us, freed with the function it names for that.
struct NtPathName {
    NtPathName() = default;
    NtPathName(const NtPathName&) = delete;
    NtPathName& operator=(const NtPathName&) = delete;
    ~NtPathName() {
        if (text.Buffer != nullptr) {
            ::RtlFreeUnicodeString(&text);
        }
    }
    UNICODE_STRING text{};
};

// One call reads or writes at most this much: the count is a DWORD.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;

}  // namespace

static_assert(std::is_same_v<NativeError, DWORD> && std::is_same_v<FileTraits::Native, HANDLE>);

void FileTraits::free(Native handle) {
    ::CloseHandle(handle);
}

std::optional<SystemError> FileHandle::close() {
    const HANDLE handle = release();
    if (handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle)) {
        return std::nullopt;
    }
    return file_io::lastError();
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
    return FileHandle(::CreateFileW(systemPath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

OrError<FileHandle> tryOpenForReading(const std::string& path) {
    FileHandle file = openForReading(path);
    if (!file) {
        return lastError();
    }
    return file;
}

std::int64_t now() {
    FILETIME time{};
    ::GetSystemTimePreciseAsFileTime(&time);
    return unitsOf(time);
}

// Windows holds no file ahead that it has not read whole, so nothing asks.
void readSoon(const FileHandle& /*file*/, std::uint64_t /*bytes*/) {}

OrError<std::size_t> readSome(const FileHandle& file, char* into, std::size_t size) {
    DWORD got = 0;
    if (!::ReadFile(file.get(), into, static_cast<DWORD>(std::min(size, kMostAtOnce)), &got,
                    nullptr)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return std::size_t{0};  // the writer has gone: the end, as the C library says
        }
        return errorOf(error);
    }
    return std::size_t{got};
}

OrError<std::size_t> writeSome(const FileHandle& file, const char* from, std::size_t size) {
    DWORD wrote = 0;
    if (!::WriteFile(file.get(), from, static_cast<DWORD>(std::min(size, kMostAtOnce)), &wrote,
                     nullptr)) {
        return lastError();
    }
    return std::size_t{wrote};
}

// One information call for kind, size and file index: the volume, which the system's own
// GetFileInformationByHandle also asks for, costs more than the open itself under Wine, and is
// asked by sameFile only of a file whose index matches: bench/wine_cost.sh's small files are the
// benchmark (its figures in bench/FIGURES.md), of Wine; none of Windows exists.
OrError<FileStatus> statusOf(const FileHandle& file) {
    const HANDLE handle = file.get();
    const DWORD type = ::GetFileType(handle);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) {
        return lastError();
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
            return lastError();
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
    return known.device != 0 ? known.device == other.device : identityOf(file.get()) == other;
}

// Through statusAt, not the C library's stat, which takes the "?" of a long name for a wildcard.
std::optional<FileKind> kindAt(const std::string& path) {
    const auto status = statusAt(path);
    if (!status) {
        return std::nullopt;
    }
    return status->kind;
}

// The file is opened for its attributes only, which reads nothing of it and keeps no one from
// it, so that its identity takes the same form as statusOf's.
std::optional<FileStatus> statusAt(const std::string& path) {
    const FileHandle file(::CreateFileW(
        systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return std::nullopt;
    }
    auto status = statusOf(file);
    return status ? std::optional(*status) : std::nullopt;
}

std::optional<FileStatus> versionAt(const std::string& path) {
    NtPathName name;
    if (!::RtlDosPathNameToNtPathName_U(nativePath(path).c_str(), &name.text, nullptr, nullptr)) {
        return std::nullopt;
    }
    OBJECT_ATTRIBUTES attributes{};
    attributes.Length = sizeof attributes;
    attributes.ObjectName = &name.text;
    attributes.Attributes = kCaseInsensitive;
    FILE_NETWORK_OPEN_INFORMATION information{};
    if (::NtQueryFullAttributesFile(&attributes, &information) != 0) {
        return std::nullopt;
    }
    return FileStatus{kindOf(information.FileAttributes),
                      static_cast<std::uint64_t>(information.EndOfFile.QuadPart),
                      {},
                      information.LastWriteTime.QuadPart,
                      information.ChangeTime.QuadPart};
}

std::optional<FileStatus> freshVersionAt(const std::string& path) {
    // The redirector's own cache of a share's attributes has no bypass a caller can ask for.
    return versionAt(path);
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
