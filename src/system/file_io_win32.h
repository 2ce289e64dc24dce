#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "system/file_io.h"
#include "system/unique_resource.h"

// What the Windows halves of the system layer share: the owners of the system's handles, and
// the calls more than one of them makes.

/// Frees, once, what the system gave with LocalAlloc (a security descriptor, a text it wrote).
struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

/// Closes, once, a handle that is null when there is none (a process's, from OpenProcess).
struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using ProcessHandle = std::unique_ptr<void, HandleCloser>;

/// A search of a folder's names, from FindFirstFileExW; INVALID_HANDLE_VALUE when none.
struct SearchTraits {
    using Native = HANDLE;
    static Native none() { return INVALID_HANDLE_VALUE; }
    static void free(Native search) { ::FindClose(search); }
};
using FolderSearch = UniqueResource<SearchTraits>;

/// The volume and file index of an open handle, and what else the system told in `info`; {} when
/// it would not tell. Windows's stat gives no file numbers.
FileIdentity identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info = nullptr);
/// The system's error numbered `error` in the words a failure to open the output shows: the
/// system's own, with the number.
SystemError outputErrorOf(DWORD error);
/// The full name the system resolves `path` to, as every system call is given it: resolved once
/// against the current folder and drive, and from MAX_PATH characters on with \\?\ in front,
/// where a plain name fails on a Windows without long paths turned on. The name as it is when the
/// system cannot resolve it.
std::wstring systemPath(const std::string& path);
