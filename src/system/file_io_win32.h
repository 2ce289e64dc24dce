#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "system/file_io.h"

// What the Windows halves of the file rooms share.

/// Frees, once, what the system gave with LocalAlloc (a security descriptor, a text it wrote).
struct LocalFreer {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreer>;

/// The system's handle that `file` owns.
HANDLE nativeOf(const FileHandle& file);
/// The volume and file index of an open handle, and what else the system told in `info`; {} when
/// it would not tell. Windows's stat gives no file numbers.
FileIdentity identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info = nullptr);
/// The errno value the C library gives for the system's `error`.
int errnoOf(DWORD error);
/// The full name the system resolves `path` to, as every system call is given it: resolved once
/// against the current folder and drive, and from MAX_PATH characters on with \\?\ in front,
/// where a plain name fails on a Windows without long paths turned on. The name as it is when the
/// system cannot resolve it.
std::wstring systemPath(const std::string& path);
