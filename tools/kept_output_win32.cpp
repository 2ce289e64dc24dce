#include <windows.h>

#include "kept_output_system.h"
#include "system/file_io_win32.h"

namespace {

// The identity of a status by name holds the file index alone; within one name's folder that
// tells the file.
bool sameIndex(const file_io::FileStatus& status, const FileIdentity& identity) {
    return status.identity.inode == identity.inode;
}

}  // namespace

bool nothingAt(const std::string& path) {
    if (::GetFileAttributesW(systemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool isFileAt(const std::string& path, const FileIdentity& identity) {
    const auto now = file_io::statusAt(path);
    return now && sameIndex(*now, identity);
}

bool removedEmptyFile(const std::string& path, const FileIdentity& identity) {
    const std::wstring name = systemPath(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return false;
    }
    const auto now = file_io::statusAt(path);
    return now && now->kind == file_io::FileKind::Regular && now->size == 0 &&
           sameIndex(*now, identity) && ::DeleteFileW(name.c_str()) != 0;
}

// No handler takes anything away on Windows: a console's Ctrl+C leaves the made output.
void withEndingSignalsDeferred(const std::function<void()>& work) {
    work();
}

void holdMadeOutput(const std::string&, const FileIdentity&) {}

void releaseMadeOutput() {}
