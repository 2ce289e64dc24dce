#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Quillet's own text-file service: existence tests, and line-wise reading and writing of
// single-byte text. Every byte is one character and passes unchanged; failures are Failure.

enum class IOMode { ForReading, ForWriting };

/// One open text file. Reading accepts CR LF, LF and lone CR as line ends; writing ends lines
/// with CR LF. When the stream goes, what was written reaches the file and the file closes, but
/// errors then go unreported: call Close() on every path where a failed write must be told.
class TextStream {
public:
    TextStream(TextStream&&) noexcept = default;
    TextStream& operator=(TextStream&&) noexcept = default;
    ~TextStream();

    /// True when no line is left to read.
    bool AtEndOfStream();
    /// The next line without its terminator; valid until the next call on this stream.
    std::string_view ReadLine();
    /// Writes text and CR LF.
    void WriteLine(std::string_view text);
    /// Writes what is buffered and closes; a failed write is a failure here at the latest.
    void Close();

private:
    friend class FileSystemObject;
    TextStream(int handle, std::string path, IOMode mode, std::uint64_t size);

    // Owns an open file; closing it on the way out reports nothing.
    class Handle {
    public:
        explicit Handle(int handle) : handle_(handle) {}
        Handle(Handle&& other) noexcept;
        Handle& operator=(Handle&& other) noexcept;
        ~Handle() { close(); }
        int get() const { return handle_; }
        /// Returns whether the file closed cleanly; true when none was open.
        bool close();

    private:
        int handle_;
    };

    bool fill();
    void writeAll(const char* data, std::size_t size);
    void flush();
    [[noreturn]] void failWrite(int error) const;

    Handle handle_;
    std::string path_;
    IOMode mode_;
    // Reading: unread bytes are buffer_[begin_, end_). Writing: buffer_[0, end_) waits to be
    // written.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t unread_ = 0;  // what the file's size says is left; 0 may still mean "read on"
    bool eof_ = false;
};

/// Tells whether a path names one given file: through links and other spellings too.
class SameFileTest {
public:
    /// False for every path when nothing is at `path`.
    explicit SameFileTest(const std::string& path);
    bool matches(const std::string& other) const;

private:
    std::string path_;
    bool exists_ = false;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

class FileSystemObject {
public:
    /// True when something that is not a folder is at the path.
    bool FileExists(const std::string& path) const;
    /// Writing creates the file or empties it; reading takes regular files only, so that a
    /// FIFO or a device never blocks or streams forever.
    TextStream OpenTextFile(const std::string& path, IOMode mode) const;
    /// Opens a file for reading, or gives nothing where FileExists would be false. The one
    /// step costs less than asking first and opening then.
    std::optional<TextStream> OpenExistingFile(const std::string& path) const;
};
