#include <cstddef>
#include <cstring>
#include <memory>

#include "system/file_io_win32.h"
#include "system/same_file.h"
#include "system/utf16_win32.h"

namespace {

// Opened without asking to read or write: a folder too, for what it is rather than what it holds.
FileHandle openForIdentity(const std::string& path, DWORD access) {
    return FileHandle(::CreateFileW(systemPath(path).c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The identity of whatever is at the path, folders too; nothing when nothing is there.
std::optional<FileIdentity> identityAt(const std::string& path,
                                       BY_HANDLE_FILE_INFORMATION* info = nullptr) {
    const FileHandle handle = openForIdentity(path, 0);
    if (!handle) {
        return std::nullopt;
    }
    const FileIdentity identity = identityOf(handle.get(), info);
    return identity == FileIdentity{} ? std::nullopt : std::optional(identity);
}

}  // namespace

void SameFileMatcher::findTarget(const std::string& path, const std::string& outputFolder,
                                 const std::string& inputFolder) {
    BY_HANDLE_FILE_INFORMATION info{};
    target_ = identityAt(path, &info);
    if (!target_) {
        return;
    }
    // The one name of a file with one link, itself no link, in another folder than the inputs:
    // then only an input that is a link can reach it.
    const DWORD attributes = ::GetFileAttributesW(systemPath(path).c_str());
    const auto outputIdentity = identityAt(outputFolder);
    const auto inputIdentity = identityAt(inputFolder);
    onlyLinksReach_ = info.nNumberOfLinks == 1 && attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && outputIdentity &&
                      inputIdentity && *outputIdentity != *inputIdentity;
}

std::optional<FileIdentity> SameFileMatcher::lookUp(const std::string& name) const {
    return identityAt(folderPath_ + namePrefix_ + name);
}

// The folder's entries with their file indexes, a buffer of them a call: the indexes spare a
// lookup of every name.
bool SameFileMatcher::listFolder(const EachEntry& each) const {
    const FileHandle folder =
        openForIdentity(folderPath_.empty() ? "." : folderPath_, FILE_LIST_DIRECTORY);
    if (!folder) {
        return false;
    }
    constexpr std::size_t kBufferSize = std::size_t{64} * 1024;
    const auto buffer = std::make_unique<std::uint64_t[]>(kBufferSize / sizeof(std::uint64_t));
    while (::GetFileInformationByHandleEx(folder.get(), FileIdBothDirectoryInfo, buffer.get(),
                                          kBufferSize)) {
        const char* at = reinterpret_cast<const char*>(buffer.get());
        for (;;) {
            FILE_ID_BOTH_DIR_INFO entry{};
            std::memcpy(&entry, at, sizeof entry);
            const std::wstring name(
                reinterpret_cast<const wchar_t*>(at + offsetof(FILE_ID_BOTH_DIR_INFO, FileName)),
                entry.FileNameLength / sizeof(wchar_t));
            constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
            const bool plain = (entry.FileAttributes & kNotPlain) == 0;
            const auto index = static_cast<std::uint64_t>(entry.FileId.QuadPart);
            each(utf8Of(name), plain, index != 0 ? std::optional(index) : std::nullopt);
            if (entry.NextEntryOffset == 0) {
                break;
            }
            at += entry.NextEntryOffset;
        }
    }
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}
