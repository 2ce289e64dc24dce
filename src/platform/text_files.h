#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Quillet's own text-file service: line-wise reading and row-wise writing of single-byte text.
// Every byte is one character and passes unchanged; failures are Failure.

/// A name in the core's bytes as the system's path: UTF-8 on Windows, the bytes themselves
/// elsewhere.
inline std::filesystem::path NativePath(const std::string& name) {
#ifdef _WIN32
    return {std::u8string(name.begin(), name.end())};
#else
    return {name};
#endif
}

/// What tells one file from another, whatever name reaches it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// Memory from malloc, so that growing a large buffer can remap it rather than copy it.
struct FreeDeleter {
    void operator()(char* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<char, FreeDeleter>;

/// An open file descriptor; closing it on the way out reports nothing.
class FileHandle {
public:
    explicit FileHandle(int handle = -1) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle() { close(); }
    int get() const { return handle_; }
    /// Returns whether the file closed cleanly; true when none was open.
    bool close();

private:
    int handle_;
};

/// The read buffer of a whole run, handed from file to file so that no file allocates its own.
class ReadBuffer {
public:
    ReadBuffer();

private:
    friend class InputTextStream;
    Bytes data_;
    std::size_t capacity_;
};

/// One line as read: its bytes without the terminator, and the offset of its first "=", or npos.
struct Line {
    std::string_view text;
    std::size_t equals;
};

/// A file open for reading. Lines end at CR LF, LF or a lone CR; a last line needs no end.
class InputTextStream {
public:
    InputTextStream(InputTextStream&&) noexcept = default;
    InputTextStream& operator=(InputTextStream&&) noexcept = default;

    /// True when no line is left to read.
    bool AtEndOfStream() { return begin_ == end_ && !fill(); }
    /// The next line; valid until the next call on this stream or its buffer.
    Line ReadLine();
    const FileIdentity& identity() const { return identity_; }

private:
    friend class FileSystemObject;
    InputTextStream(FileHandle handle, std::string path, FileIdentity identity, std::uint64_t size,
                    ReadBuffer& buffer);
    bool fill();
    /// fill(), keeping offsets into the buffer pointing at the same bytes.
    bool refill(std::size_t& scan, std::size_t& equals);
    void scanBlock(std::size_t at);

    FileHandle handle_;
    std::string path_;
    FileIdentity identity_;
    ReadBuffer* buffer_;
    // The unread bytes are buffer_[begin_, end_).
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // Where the line ends and "=" are in the block of up to 64 bytes at blockStart_, found once
    // for all the lines in it.
    std::size_t blockStart_ = 0;
    std::size_t blockLength_ = 0;
    std::uint64_t ends_ = 0;
    std::uint64_t equals_ = 0;
    std::uint64_t unread_;  // what the file's size says is left; 0 may still mean "read on"
    bool eof_ = false;
};

/// A file open for writing, filled row by row. A row is built in place and reaches the file only
/// once it has ended, so that a row can still be dropped. When the stream goes, the ended rows
/// reach the file and it closes, but errors then go unreported: call Close() on every path where
/// a failed write must be told.
class OutputTextStream {
public:
    OutputTextStream(OutputTextStream&&) noexcept = default;
    OutputTextStream& operator=(OutputTextStream&&) noexcept = default;
    ~OutputTextStream();

    /// Adds bytes to the row being built.
    void Append(std::string_view bytes) {
        if (bytes.size() > capacity_ - end_) {
            makeRoom(bytes.size());
        }
        std::memcpy(buffer_.get() + end_, bytes.data(), bytes.size());
        end_ += bytes.size();
    }
    /// Ends the row with CR LF; a row with no bytes at all is dropped instead.
    void EndRow();
    /// Forgets the row being built.
    void DropRow() { end_ = rowStart_; }
    /// Writes the ended rows and closes; a failed write is a failure here at the latest.
    void Close();
    const FileIdentity& identity() const { return identity_; }

private:
    friend class FileSystemObject;
    OutputTextStream(FileHandle handle, std::string path, FileIdentity identity);
    void makeRoom(std::size_t needed);
    void flush();
    void writeAll(const char* data, std::size_t size);

    FileHandle handle_;
    std::string path_;
    FileIdentity identity_;
    Bytes buffer_;
    std::size_t capacity_;
    std::size_t rowStart_ = 0;  // buffer_[0, rowStart_) holds ended rows, the rest the open one
    std::size_t end_ = 0;
};

/// Tells whether names given as folder + name reach one given file: through links and other
/// spellings too. The folder is looked up once, not once a name.
class SameFileTest {
public:
    /// Matches nothing when nothing is at `path`.
    SameFileTest(const std::string& path, const std::string& folder);
    bool matches(const std::string& name) const;
    /// Whether any of the names matches; for many names, without a lookup of each.
    bool matchesAny(const std::vector<std::string>& names) const;

private:
    // From this many names on, one listing of the folder costs less than a lookup a name.
    static constexpr std::size_t kListingFrom = 64;
    std::optional<bool> byListing(const std::vector<std::string>& names) const;

    std::optional<FileIdentity> target_;
    bool onlyLinksReach_ = false;  // the target can be reached from the folder by a link only
    FileHandle folder_;            // POSIX: where lookups start; none: the current directory
    std::string folderPath_;       // the folder up to its last separator: what is listed
    std::string namePrefix_;       // the part of the folder after its last separator
    mutable std::string lookup_;   // kept from name to name, so that none allocates
};

class FileSystemObject {
public:
    /// Creates the file or empties it. Never blocks: a FIFO without a reader is a failure.
    OutputTextStream CreateTextFile(const std::string& path) const;
    /// Opens a regular file for reading, or gives nothing when nothing but a folder is at the
    /// path or the path cannot be reached. A FIFO or a device is a failure, never a hang.
    std::optional<InputTextStream> OpenExistingFile(const std::string& path,
                                                    ReadBuffer& buffer) const;
};

/// Makes a failed write a failure: a reader that went away or a file-size limit would otherwise
/// end the process silently by signal.
void IgnoreWriteSignals();
