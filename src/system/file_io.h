#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "system/file_errors.h"
#include "system/native.h"
#include "system/system_error.h"
#include "system/unique_resource.h"

// The few system calls the text-file service needs, under one spelling for POSIX and Windows,
// and the failures they end in. Each system's half is in file_io_posix.cpp or file_io_win32.cpp,
// its types in native_posix.h or native_win32.h.

/// The folder part of a path, with its separator at the end; "" for a bare name.
std::string folderOf(const std::string& path);
/// The name of a path, without its folder.
std::string nameOf(const std::string& path);

/// A name in the core's bytes as the rows' single-byte text, beside values in the system's code
/// page: on Windows the ANSI code page's bytes, "?" for a character it lacks; elsewhere the bytes
/// unchanged.
std::string inSystemCodePage(const std::string& name);

/// What tells one file from another, whatever name reaches it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// Memory from malloc, so that growing a large buffer can remap it rather than copy it: a single
/// line of 100 MB through run_generation is the benchmark (bench/FIGURES.md).
struct FreeDeleter {
    void operator()(char* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<char, FreeDeleter>;

/// An open file; closing it on the way out reports nothing.
class FileHandle : public UniqueResource<FileTraits> {
public:
    using UniqueResource::UniqueResource;
    /// Closes now: the system's error when the file did not close cleanly; nothing when it did
    /// or none was open.
    std::optional<SystemError> close();
};

/// Makes a failed write a failure: a reader that went away or a file-size limit would otherwise
/// end the process silently by signal.
void ignoreWriteSignals();

namespace file_io {

enum class FileKind { Regular, Folder, Other };

/// What the service asks of an open file. On Windows the identity holds the file index alone, the
/// volume unasked (device 0): compare it with sameFile.
/// The times are the system's own: nanoseconds since 1970 on POSIX, 100 ns since 1601 on Windows,
/// on the clock of `now()`.
struct FileStatus {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    FileIdentity identity;
    std::int64_t modified = 0;  // the last write of its bytes
    std::int64_t changed = 0;   // the last change of anything about it, which no program sets
};

/// The clock of a file's times, in their units.
std::int64_t now();

/// Opens for reading; never blocks, so a FIFO returns at once.
OrError<FileHandle> tryOpenForReading(const std::string& path);
/// The same for a look before the file's turn: no handle when it will not open, which the open
/// at its turn tells.
FileHandle openForReading(const std::string& path);
/// Asks the system to start reading the file's first `bytes` now, for a read a little later;
/// where it cannot, nothing.
void readSoon(const FileHandle& file, std::uint64_t bytes);
/// Reads up to `size` bytes: how many, 0 at the end. A signal's interruption is read again.
OrError<std::size_t> readSome(const FileHandle& file, char* into, std::size_t size);
/// Writes up to `size` bytes: how many. A signal's interruption is written again.
OrError<std::size_t> writeSome(const FileHandle& file, const char* from, std::size_t size);
/// The status of an open file, or why the system will not tell it.
OrError<FileStatus> statusOf(const FileHandle& file);
/// Whether the open file, whose status gave `known`, is the file of the whole identity `other`.
bool sameFile(const FileHandle& file, const FileIdentity& known, const FileIdentity& other);
/// The kind of what is at the path, following links; nothing when nothing can be reached there.
std::optional<FileKind> kindAt(const std::string& path);
/// The status of what is at the path, following links, without opening it for reading; nothing
/// when the system will not tell.
std::optional<FileStatus> statusAt(const std::string& path);

/// What is at the path now, following links, in the one query that costs least: kind, size and
/// times, and the identity where that query gives it (kVersionHasIdentity). On Windows a query by
/// name, which opens nothing: Wine's server would open the file for it, one open at a time.
std::optional<FileStatus> versionAt(const std::string& path);
/// The same, asked of the storage itself where the system lets a caller ask: a share or FUSE
/// mount that keeps file attributes for a while answers it afresh, at the cost of a round trip.
/// Linux asks so; Windows has no such request, and this is versionAt there.
std::optional<FileStatus> freshVersionAt(const std::string& path);

/// Whether a folder is at the path.
bool isFolder(const std::string& path);
/// The cores this process may run on: a taskset or a container's cpuset leaves fewer than the
/// machine has, which is what the standard library counts.
unsigned usableCores();

/// `size` bytes from malloc; bad_alloc when there are none.
Bytes allocate(std::size_t size);
/// Makes `bytes` `size` long, keeping what it holds; bad_alloc when it cannot.
void grow(Bytes& bytes, std::size_t size);

}  // namespace file_io
