#pragma once

#include <windows.h>

#include "text_files/system/file_io.h"

// What the Windows halves of the file rooms share.

/// The volume and file index of an open handle, and what else the system told in `info`; {} when
/// it would not tell. Windows's stat gives no file numbers.
FileIdentity identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info = nullptr);
/// The errno value the C library gives for the system's `error`.
int errnoOf(DWORD error);
