#include "platform/file_io_win32.h"
#include "platform/same_file.h"
#include "platform/win32_text.h"

namespace {

// The identity of whatever is at the path, folders too; nothing when nothing is there.
std::optional<FileIdentity> identityAt(const std::string& path,
                                       BY_HANDLE_FILE_INFORMATION* info = nullptr) {
    const HANDLE handle = ::CreateFileW(
        nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const FileIdentity identity = identityOf(handle, info);
    ::CloseHandle(handle);
    return identity == FileIdentity{} ? std::nullopt : std::optional(identity);
}

}  // namespace

void SameFileTest::findTarget(const std::string& path, const std::string& outputFolder,
                              const std::string& inputFolder) {
    BY_HANDLE_FILE_INFORMATION info{};
    target_ = identityAt(path, &info);
    if (!target_) {
        return;
    }
    // The one name of a file with one link, itself no link, in another folder than the inputs:
    // then only an input that is a link can reach it.
    const DWORD attributes = ::GetFileAttributesW(nativePath(path).c_str());
    const auto outputIdentity = identityAt(outputFolder);
    const auto inputIdentity = identityAt(inputFolder);
    onlyLinksReach_ = info.nNumberOfLinks == 1 && attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && outputIdentity &&
                      inputIdentity && *outputIdentity != *inputIdentity;
}

bool SameFileTest::matches(const std::string& name) const {
    return target_ && identityAt(folderPath_ + namePrefix_ + name) == target_;
}

bool SameFileTest::listFolder(const EachEntry& each) const {
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        ::FindFirstFileExW(nativePath(folderPath_ + "*").c_str(), FindExInfoBasic, &entry,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        each(utf8Of(entry.cFileName), (entry.dwFileAttributes & kNotPlain) == 0);
    } while (::FindNextFileW(search, &entry));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    return complete;
}
