#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/line.h"
#include "platform/output_file.h"

// Quillet's own text-file service: line-wise reading and row-wise writing of single-byte text.
// Every byte is one character and passes unchanged; failures are Failure.

/// The read buffer of a whole run, handed from file to file so that no file allocates its own.
class ReadBuffer {
public:
    /// What the buffer holds at first: large enough that a typical statistics file arrives in
    /// one read.
    static constexpr std::size_t kSize = std::size_t{256} * 1024;

    /// A buffer whose reads ask for as much as fits (less in a build that sets
    /// QUILLET_READ_CHUNK).
    ReadBuffer();
    /// A buffer whose reads ask for at most `readChunk` bytes (at least 1), so that a test can
    /// make lines and line ends cross reads at the real buffer size.
    explicit ReadBuffer(std::size_t readChunk);

private:
    friend class InputTextStream;
    Bytes data_;
    std::size_t capacity_;
    std::size_t readChunk_;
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
    /// Whether this is the file of `identity`, a whole one such as the output's.
    bool isFile(const FileIdentity& identity) const {
        return file_io::sameFile(handle_, identity_, identity);
    }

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

/// The output of a run, filled row by row. A row is built in place and reaches the file only
/// once it has ended, so that a row can still be dropped. Nothing reaches the output's name
/// before Close(); a stream that goes without it writes nothing more and leaves an existing
/// output as it was, when it could be replaced (see OutputFile).
class OutputTextStream {
public:
    OutputTextStream(OutputTextStream&&) noexcept = default;
    OutputTextStream& operator=(OutputTextStream&&) noexcept = default;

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
    /// Writes the ended rows and puts them in the output's place, whole rows only: after a failed
    /// write, the rows before it. A failed write is a failure here at the latest.
    void Close();
    /// Closes without writing anything more; a replaced output stays as it was.
    void abandon() noexcept { file_.abandon(); }
    /// How the rows reach the output. In place, nothing has changed the output until
    /// emptyInPlace() empties it.
    OutputFile::Way way() const { return file_.way(); }
    void emptyInPlace() { file_.empty(); }
    /// The output as the run found it.
    const FileIdentity& identity() const { return file_.identity(); }

private:
    friend class FileSystemObject;
    explicit OutputTextStream(OutputFile file);
    void makeRoom(std::size_t needed);
    void flush();

    OutputFile file_;
    Bytes buffer_;
    std::size_t capacity_;
    std::size_t rowStart_ = 0;  // buffer_[0, rowStart_) holds ended rows, the rest the open one
    std::size_t end_ = 0;
    std::vector<std::size_t> rowEnds_;  // where each ended row in the buffer ends
    std::uint64_t kept_ = 0;            // the bytes of whole rows in the file
};

class FileSystemObject {
public:
    /// Opens the output for a run's rows, creating a missing one; an existing one changes only
    /// at Close(), or at emptyInPlace(). Never blocks: a FIFO without a reader is a failure.
    OutputTextStream CreateTextFile(const std::string& path) const;
    /// Opens a regular file for reading, or gives nothing when nothing but a folder is at the
    /// path or the path cannot be reached. A FIFO or a device is a failure, never a hang.
    std::optional<InputTextStream> OpenExistingFile(const std::string& path,
                                                    ReadBuffer& buffer) const;
};
