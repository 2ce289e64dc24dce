#pragma once

#include <windows.h>

#include <string>

/// Gives the file at `name` the marks the replaced output had (`original`, as
/// GetFileAttributesW told them before the replace): hidden, system, not content indexed,
/// temporary; archive it always has, as a changed file. ReplaceFileW keeps them on Windows,
/// Wine's does not. ERROR_SUCCESS, or the system's error.
DWORD restoreAttributes(const std::wstring& name, DWORD original);
