#pragma once

#include <functional>

#include <windows.h>

// The output room's one stand-in: each failure ReplaceFileW documents leaves the two files in a
// state of its own, which no test can make the system produce on demand.
namespace output_file_win32 {

/// Called as ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS) is,
/// the last error set on failure.
using Replace =
    std::function<BOOL(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)>;

/// Puts `replace` in ReplaceFileW's place, until it is called again with none.
void replaceWith(Replace replace);

}  // namespace output_file_win32
