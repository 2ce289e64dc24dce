#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The few system calls the text-file service needs, under one spelling for POSIX and Windows,
// and the failures they end in. Each system's half is in file_io_posix.cpp or file_io_win32.cpp.

/// A name in the core's bytes as the system's path: UTF-8 on Windows, the bytes themselves
/// elsewhere.
inline std::filesystem::path nativePath(const std::string& name) {
#ifdef _WIN32
    return {std::u8string(name.begin(), name.end())};
#else
    return {name};
#endif
}

/// The folder part of a path, with its separator at the end; "" for a bare name.
std::string folderOf(const std::string& path);
/// The name of a path, without its folder.
std::string nameOf(const std::string& path);

/// A name in the core's bytes as the rows' single-byte text, beside values in the system's code
/// page: on Windows the ANSI code page's bytes, "?" for a character it lacks; elsewhere the bytes
/// unchanged.
std::string inSystemCodePage(const std::string& name);
#ifdef _WIN32
/// The same in the given code page; UTF-8 ones (65001) keep the name as it is.
std::string inCodePage(const std::string& name, unsigned codePage);
#endif

/// What tells one file from another, whatever name reaches it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// Memory from malloc, so that growing a large buffer can remap it rather than copy it: one line
/// of 100 MB took run_generation 1.30 s and 194 MiB at its peak, against 2.43 s and 289 MiB with
/// a new block and a copy at each growth (medians of 7, each in turn, 2026-12-17).
struct FreeDeleter {
    void operator()(char* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<char, FreeDeleter>;

/// What the system opens a file as: a descriptor on POSIX, a HANDLE's value on Windows, as
/// CreateFileW gives it with the sharing a run needs (others may delete or rename the file), which
/// the C library's descriptors cannot ask for. -1 is none on both.
#ifdef _WIN32
using NativeHandle = std::intptr_t;
#else
using NativeHandle = int;
#endif

/// An open file; closing it on the way out reports nothing.
class FileHandle {
public:
    explicit FileHandle(NativeHandle handle = -1) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle() { close(); }
    NativeHandle get() const { return handle_; }
    /// Returns whether the file closed cleanly, errno set when not; true when none was open.
    bool close();

private:
    NativeHandle handle_;
};

/// Makes a failed write a failure: a reader that went away or a file-size limit would otherwise
/// end the process silently by signal.
void ignoreWriteSignals();

namespace file_io {

/// The characters that end a folder's name in a path.
#ifdef _WIN32
inline constexpr std::string_view kSeparators = "\\/";
#else
inline constexpr std::string_view kSeparators = "/";
#endif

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
/// Of those units, one second.
#ifdef _WIN32
inline constexpr std::int64_t kTimeUnitsPerSecond = 10'000'000;
#else
inline constexpr std::int64_t kTimeUnitsPerSecond = 1'000'000'000;
#endif

/// Opens for reading; never blocks, so a FIFO returns at once. No handle, errno set, on failure.
FileHandle openForReading(const std::string& path);
/// Asks the system to start reading the file's first `bytes` now, for a read a little later;
/// where it cannot, nothing.
void readSoon(const FileHandle& file, std::uint64_t bytes);
/// Reads up to `size` bytes: how many, 0 at the end, or -1 with errno set.
long long readSome(const FileHandle& file, char* into, std::size_t size);
/// Writes up to `size` bytes: how many, or -1 with errno set.
long long writeSome(const FileHandle& file, const char* from, std::size_t size);
/// The status of an open file; nothing, errno set, when the system will not tell.
std::optional<FileStatus> statusOf(const FileHandle& file);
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
#ifdef _WIN32
inline constexpr bool kVersionHasIdentity = false;
#else
inline constexpr bool kVersionHasIdentity = true;
#endif

/// Whether a folder is at the path.
bool isFolder(const std::string& path);
/// Whether an input that failed to open with `error` counts as not there, as an existence test
/// would see it.
bool isMissing(int error, const std::string& path);
/// The system's words for `error`; an unknown 0 reads as an I/O error. On Windows EBUSY is a
/// file another program holds open, in the system's own words.
std::string reasonOf(int error);
/// The failure number for a file that would not open for reading or writing.
std::int32_t openFailureNumber(int error, bool reading);
/// Throws the failure of a file that would not open, naming it and `reason`.
[[noreturn]] void failOpen(const std::string& path, bool reading, int error,
                           const std::string& reason);
/// Throws the failure of a write or close of the output with `error`.
[[noreturn]] void failWrite(const std::string& path, int error);

/// The cores this process may run on: a taskset or a container's cpuset leaves fewer than the
/// machine has, which is what the standard library counts.
unsigned usableCores();

/// `size` bytes from malloc; bad_alloc when there are none.
Bytes allocate(std::size_t size);
/// Makes `bytes` `size` long, keeping what it holds; bad_alloc when it cannot.
void grow(Bytes& bytes, std::size_t size);

}  // namespace file_io
