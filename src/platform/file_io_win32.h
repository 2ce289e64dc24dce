#pragma once

#include <windows.h>

#include "platform/file_io.h"

// What the Windows halves of the file rooms share.

/// The volume and file index of an open handle, and what else the system told in `info`; {} when
/// it would not tell. Windows's stat gives no file numbers.
FileIdentity identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info = nullptr);

/// Opens through the runtime, in binary and never inherited. On failure errno is set, and is
/// EBUSY rather than EACCES when another program holds the file open.
FileHandle openNative(const std::string& path, int flags);
