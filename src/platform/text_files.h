#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Quillet's own text-file service: existence tests, and line-wise reading and writing of
// single-byte text. Every byte is one character and passes unchanged; failures are Failure.

enum class IOMode { ForReading, ForWriting };

/// One open text file. Reading accepts CR LF, LF and lone CR as line ends; writing ends lines
/// with CR LF. The file is closed when the stream goes, errors then unreported: call Close() on
/// every path where a failed write must still be told.
class TextStream {
public:
    TextStream(TextStream&& other) noexcept;
    TextStream& operator=(TextStream&& other) noexcept;
    TextStream(const TextStream&) = delete;
    TextStream& operator=(const TextStream&) = delete;
    ~TextStream();

    /// True when no line is left to read.
    bool AtEndOfStream();
    /// The next line without its terminator; valid until the next call on this stream.
    std::string_view ReadLine();
    /// Writes text and CR LF.
    void WriteLine(std::string_view text);
    /// Flushes and closes; a write that fails only now (a full disk) is a failure here.
    void Close();

private:
    friend class FileSystemObject;
    TextStream(std::FILE* file, std::string path, IOMode mode);

    bool fill();
    std::size_t findLineFeed(std::size_t from);
    [[noreturn]] void failWrite(int error) const;

    std::FILE* file_ = nullptr;
    std::string path_;
    IOMode mode_;
    // Reading: unread bytes are buffer_[begin_, end_). lfScanned_ caches how far the search for
    // the next LF got, so that a file without LFs is not searched again for every line.
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t lfScanned_ = 0;
    bool eof_ = false;
};

class FileSystemObject {
public:
    /// True when something that is not a folder is at the path.
    bool FileExists(const std::string& path) const;
    /// Writing creates the file or empties it; reading takes regular files only, so that a
    /// FIFO or a device never blocks or streams forever.
    TextStream OpenTextFile(const std::string& path, IOMode mode) const;
    /// True when both paths exist and name the same file (also through links).
    bool SameFile(const std::string& a, const std::string& b) const;
};
