#pragma once

#include <cstdint>

#include "system/file_io.h"

/// Starts the bytes of a file on their way to the disk while more are still being written, so
/// that the sync that ends the file finds little left to wait for. Only a start: the sync still
/// decides whether the bytes are on disk, and it reports what failed. Where the system has no
/// means, or refuses them for a file, nothing happens. Each system's half is
/// write_behind_posix.cpp or _win32.cpp.
class WriteBehind {
public:
    /// How many bytes are written between two starts.
    static constexpr std::uint64_t kStep = std::uint64_t{4} * 1024 * 1024;

    /// Starts nothing unless `on`: a file that ends without a sync gains nothing from it.
    explicit WriteBehind(bool on) : on_(on) {}
    /// Counts `bytes` more written at the end of `file`, from its start, and starts what has not
    /// yet been started once a step of it is there.
    void wrote(const FileHandle& file, std::uint64_t bytes);
    /// Starts the file's bytes [from, from + size) to the disk without waiting for them: whether
    /// the system did.
    static bool start(const FileHandle& file, std::uint64_t from, std::uint64_t size);

private:
    bool on_;
    std::uint64_t written_ = 0;  // the file's bytes so far
    std::uint64_t started_ = 0;  // those already on their way
};
