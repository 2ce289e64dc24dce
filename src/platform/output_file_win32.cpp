#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "messages/messages.h"
#include "platform/file_io_win32.h"
#include "platform/output_file.h"

// Windows writes an existing output in place, once empty() has emptied it: the run looks up
// every chosen name by itself first.

using namespace file_io;

namespace {

FileHandle openOutput(const std::string& path, int flags) {
    return FileHandle(::_wopen(NativePath(path).c_str(),
                               _O_WRONLY | _O_BINARY | _O_NOINHERIT | flags, _S_IREAD | _S_IWRITE));
}

// NUL, CON, COM1 and the like name a device in every folder, with any extension.
bool isDeviceName(const std::string& path) {
    const auto separator = path.find_last_of(kSeparators);
    std::string name = path.substr(separator == std::string::npos ? 0 : separator + 1);
    name = name.substr(0, name.find('.'));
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

[[noreturn]] void failDevice(const std::string& path) {
    throw Failure(failure_number::kPathFileAccess,
                  "Cannot create output file " + path + ": it is a device, not a file");
}

}  // namespace

OutputFile OutputFile::open(const std::string& path) {
    if (isDeviceName(path)) {
        failDevice(path);
    }
    Way way = Way::InPlace;
    FileHandle file = openOutput(path, 0);
    if (file.get() < 0 && errno == ENOENT) {
        file = openOutput(path, _O_CREAT | _O_EXCL);
        way = Way::New;
    }
    if (file.get() < 0) {
        // Windows refuses to open a folder as "access denied"; it is a folder all the same.
        const int error = errno;  // before anything asks the system again
        const int reported = error == EACCES && isFolder(path) ? EISDIR : error;
        failOpen(path, false, reported, reasonOf(reported));
    }
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.get()));
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        failDevice(path);
    }
    return {path, std::move(file), way, identityOf(handle)};
}

void OutputFile::empty() {
    if (way_ == Way::InPlace && ::_chsize_s(handle_.get(), 0) != 0) {
        const int error = errno;
        failOpen(path_, false, error, reasonOf(error));
    }
}

void OutputFile::commit(std::uint64_t size) {
    const long long at = ::_lseeki64(handle_.get(), 0, SEEK_END);
    if (at >= 0 && static_cast<std::uint64_t>(at) > size &&
        ::_chsize_s(handle_.get(), static_cast<long long>(size)) != 0) {
        failWrite(path_, errno);
    }
    errno = 0;
    if (!handle_.close()) {
        failWrite(path_, errno);
    }
}

void OutputFile::abandon() noexcept {
    handle_.close();
}
