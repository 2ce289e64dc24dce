#pragma once

#include <windows.h>

#include "system/output_file.h"

/// The call of a replacement on Windows that a test may replace: each failure ReplaceFileW
/// documents leaves the two files in a state of its own, which no test can make the system
/// produce on demand.
struct OutputFile::Steps {
    virtual ~Steps() = default;
    /// Called as ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS)
    /// is, the last error set on failure. The replaced file's attributes, security and streams
    /// stay with its name.
    virtual BOOL replace(const wchar_t* replaced, const wchar_t* replacement,
                         const wchar_t* backup) {
        return ::ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr);
    }
};
