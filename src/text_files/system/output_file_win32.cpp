#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <string>

#include "messages/messages.h"
#include "text_files/system/file_io_win32.h"
#include "text_files/system/output_file.h"

using namespace file_io;

namespace {

// Opened for writing and shared as the C library shares; errno set on failure.
FileHandle openOutput(const std::string& path, DWORD disposition) {
    const HANDLE handle =
        ::CreateFileW(nativePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOf(::GetLastError());
        return FileHandle();
    }
    return FileHandle(reinterpret_cast<NativeHandle>(handle));
}

HANDLE nativeOf(const FileHandle& file) {
    return reinterpret_cast<HANDLE>(file.get());
}

// Cuts the file to `size` bytes; errno set on failure.
bool cutTo(const FileHandle& file, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(nativeOf(file), at, nullptr, FILE_BEGIN) ||
        !::SetEndOfFile(nativeOf(file))) {
        errno = errnoOf(::GetLastError());
        return false;
    }
    return true;
}

// NUL, CON, COM1 and the like name a device in every folder, with any extension.
bool isDeviceName(const std::string& path) {
    std::string name = nameOf(path);
    name.resize(std::min(name.size(), name.find('.')));
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) {
        name.pop_back();
    }
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    constexpr std::array<const char*, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), name) != kDevices.end()) {
        return true;
    }
    return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
           name[3] >= '1' && name[3] <= '9';
}

// A new file beside the output, for the rows that replace it; no handle when the folder takes
// none. Its name says what it is, should a crash leave it behind.
FileHandle newFileBeside(const std::string& path, std::string& name) {
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + path.substr(folder.size()) + ".quillet-" +
                                      std::to_string(::GetCurrentProcessId()) + "-" +
                                      std::to_string(attempt) + ".part";
        FileHandle made = openOutput(candidate, CREATE_NEW);
        if (made.get() >= 0) {
            name = candidate;
            return made;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return FileHandle();
}

[[noreturn]] void failDevice(const std::string& path) {
    throw Failure(failure_number::kPathFileAccess,
                  "Cannot create output file " + path + ": it is a device, not a file");
}

}  // namespace

OutputFile OutputFile::open(const std::string& path) {
    if (isDeviceName(path)) {
        failDevice(path);
    }
    Way how = Way::InPlace;
    FileHandle file = openOutput(path, OPEN_EXISTING);
    if (file.get() < 0 && errno == ENOENT) {
        file = openOutput(path, CREATE_NEW);
        how = Way::New;
    }
    if (file.get() < 0) {
        // Windows refuses to open a folder as "access denied"; it is a folder all the same.
        const int error = errno;  // before anything asks the system again
        const int reported = error == EACCES && isFolder(path) ? EISDIR : error;
        failOpen(path, false, reported, reasonOf(reported));
    }
    const HANDLE system = nativeOf(file);
    if (::GetFileType(system) != FILE_TYPE_DISK) {
        failDevice(path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const FileIdentity found = identityOf(system, &info);
    // A link is written through, in place: what it reaches is not for a new file to take over.
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
    if (how == Way::InPlace && info.nNumberOfLinks == 1 &&
        (info.dwFileAttributes & kNotPlain) == 0) {
        std::string name;
        FileHandle beside = newFileBeside(path, name);
        if (beside.get() >= 0) {
            OutputFile replacing(path, std::move(beside), Way::Replacing, found);
            replacing.target_ = path;
            replacing.temporary_ = std::move(name);
            return replacing;
        }
    }
    return {path, std::move(file), how, found};
}

void OutputFile::empty() {
    if (way_ == Way::InPlace && !cutTo(handle_, 0)) {
        const int error = errno;
        failOpen(path_, false, error, reasonOf(error));
    }
}

void OutputFile::commit(std::uint64_t size) {
    LARGE_INTEGER at{};
    if (::GetFileSizeEx(nativeOf(handle_), &at) && static_cast<std::uint64_t>(at.QuadPart) > size &&
        !cutTo(handle_, size)) {
        failWrite(path_, errno);
    }
    errno = 0;
    if (!handle_.close()) {
        failWrite(path_, errno);
    }
    if (way_ == Way::Replacing) {
        // The replaced file's attributes and security stay with its name.
        const auto replaced = nativePath(target_);
        const auto replacement = nativePath(temporary_);
        if (!::ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
            const DWORD error = ::GetLastError();
            ::DeleteFileW(replacement.c_str());
            temporary_.clear();
            throw Failure(failure_number::kDeviceIo,
                          "Cannot write output file " + path_ +
                              ": the new rows could not take its place (system error " +
                              std::to_string(error) + ")");
        }
        temporary_.clear();
        way_ = Way::New;  // in place now: nothing is left to drop
    }
}

void OutputFile::abandon() noexcept {
    handle_.close();
    if (way_ == Way::Replacing && !temporary_.empty()) {
        ::DeleteFileW(nativePath(temporary_).c_str());
    }
    temporary_.clear();
}
