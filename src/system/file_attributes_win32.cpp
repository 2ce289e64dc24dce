#include "system/file_attributes_win32.h"

DWORD restoreAttributes(const std::wstring& name, DWORD original) {
    const DWORD now = ::GetFileAttributesW(name.c_str());
    if (now == INVALID_FILE_ATTRIBUTES) {
        return ::GetLastError();
    }
    // What SetFileAttributesW sets and a user or program gives a file. Offline belongs to the
    // storage that moved the old data away, not to the new rows; read-only is refused before a
    // run, and not taken from the new file either.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY;
    constexpr DWORD kSettable =
        kKept | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_READONLY;
    const DWORD wanted = (now & kSettable & ~kKept) | (original & kKept) | FILE_ATTRIBUTE_ARCHIVE;
    if ((now & kSettable) == wanted) {
        return ERROR_SUCCESS;
    }
    return ::SetFileAttributesW(name.c_str(), wanted) ? ERROR_SUCCESS : ::GetLastError();
}
