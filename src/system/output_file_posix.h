#pragma once

#include <optional>

#include "system/output_file.h"

/// The calls of a replacement on POSIX that a test may replace: a close that fails, a name
/// changed before the rename, a folder without unnamed files.
struct OutputFile::Steps {
    virtual ~Steps() = default;
    /// Whether the new file may have no name until it takes the output's place.
    virtual bool unnamedFiles() { return true; }
    /// Closes the new file: the system's error when it did not close cleanly.
    virtual std::optional<SystemError> close(FileHandle& file) { return file.close(); }
    /// Comes just before the check that the output's name still leads to the output.
    virtual void beforeRename() {}
};
