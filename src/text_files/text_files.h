#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/file_io.h"
#include "system/output_file.h"
#include "system/write_behind.h"
#include "text_files/byte_buffer.h"
#include "text_files/read_ahead_settings.h"

// Quillet's own text-file service: line-wise reading and writing of single-byte text.
// Every byte is one character and passes unchanged; failures are Failure.

/// The first bytes of a file, read before its turn; `taken` of `length` have been used.
/// `capacity` counts ReadBuffer::kSlack bytes at the end.
struct AheadBytes {
    Bytes data;
    std::size_t capacity = 0;
    std::size_t length = 0;
    std::size_t taken = 0;
};

/// A file opened before its turn (text_files/read_ahead.h): its handle, positioned after the
/// bytes read so far, or, when `whole`, all its bytes and no handle; or, with `made`, read and
/// closed, and what the read-ahead's maker made of it.
struct AheadFile {
    FileHandle handle;
    file_io::FileStatus status;
    AheadBytes bytes;
    bool whole = false;
    std::optional<ByteBuffer> made;
};

/// The read buffer of a whole run, handed from file to file so that no file allocates its own
/// (generation_bench run/small, bench/FIGURES.md).
class ReadBuffer {
public:
    /// What the buffer holds at first: large enough that a typical statistics file arrives in
    /// one read (generation_bench run/large and run/short against 64 KiB).
    static constexpr std::size_t kSize = std::size_t{256} * 1024;
    /// How many bytes past the buffered ones may always be read, and mean nothing: a reader may
    /// copy a short span with one fixed-width copy.
    static constexpr std::size_t kSlack = 32;

    /// A buffer whose reads ask for as much as fits (less in a build that sets
    /// QUILLET_READ_CHUNK).
    ReadBuffer();
    /// A buffer whose reads ask for at most `readChunk` bytes (at least 1), so that a test can
    /// make lines and line ends cross reads at the real buffer size.
    explicit ReadBuffer(std::size_t readChunk);

    /// Whether a line longer than it made it grow.
    bool grown() const { return capacity_ > kSize; }

private:
    friend class TextStream;
    /// Holds `bytes` in place of its own, which it keeps for the next file; `capacity` counts
    /// kSlack bytes at the end.
    void lend(Bytes bytes, std::size_t capacity);
    /// Holds its own bytes again; lent ones are freed.
    void restore();

    Bytes data_;  // capacity_ bytes, and kSlack more that may be read
    std::size_t capacity_;
    std::size_t readChunk_;
    Bytes own_;  // while a file read ahead is lent: the buffer's own bytes
    std::size_t ownCapacity_ = 0;
};

/// A file open for reading. Lines end at CR LF, LF or a lone CR; a last line needs no end.
class TextStream {
public:
    TextStream(TextStream&&) noexcept = default;
    TextStream& operator=(TextStream&&) noexcept = default;

    /// True when no line is left to read.
    bool AtEndOfStream() { return begin_ == end_ && !fill(); }
    /// The next line, without its end; valid until the next call on this stream or its buffer.
    /// Only a line is left to read: AtEndOfStream() is false.
    std::string_view ReadLine();

    // The buffer itself, for a reader that finds the lines in a block at a time: what ReadLine
    // gives, without a call a line.
    /// The bytes read and not yet used; ReadBuffer::kSlack bytes past them may be read too. Valid
    /// until the next fillBuffer() or consume().
    std::string_view buffered() const { return {buffer_->data_.get() + begin_, end_ - begin_}; }
    /// Reads more bytes after the buffered ones, which keep their order but may move: false when
    /// none came, at the file's end.
    bool fillBuffer() { return fill(); }
    /// Whether the file's end is read: fillBuffer() would bring nothing.
    bool endBuffered() const { return eof_; }
    /// Uses the first `count` buffered bytes: the next read starts after them.
    void consume(std::size_t count) { begin_ += count; }
    /// The size the file had when it was opened.
    std::uint64_t sizeWhenOpened() const { return size_; }
    /// Whether this is the file of `identity`, a whole one such as the output's.
    bool isFile(const FileIdentity& identity) const {
        return file_io::sameFile(handle_, identity_, identity);
    }

private:
    friend class FileSystemObject;
    TextStream(FileHandle handle, std::string path, FileIdentity identity, std::uint64_t size,
               ReadBuffer& buffer);
    TextStream(AheadFile file, std::string path, ReadBuffer& buffer);
    bool fill();
    /// The next bytes for the buffer: from what was read ahead while it lasts, then the file.
    long long readMore(char* into, std::size_t size);
    /// Counts `got` bytes read into the buffer; whether there were any.
    bool account(long long got);
    /// fill(), keeping an offset into the buffer pointing at the same byte.
    bool refill(std::size_t& scan);

    FileHandle handle_;
    std::string path_;
    FileIdentity identity_;
    ReadBuffer* buffer_;
    // The unread bytes are buffer_[begin_, end_).
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t size_;
    std::uint64_t unread_;  // what the file's size says is left; 0 may still mean "read on"
    bool eof_ = false;
    AheadBytes ahead_;  // the file's first bytes, when they were read before its turn
};

/// The output of a run, filled line by line. A line may be built in place, appended to the
/// stream as a ByteBuffer, and reaches the file only once WriteLine has ended it, so that it can
/// still be dropped. Nothing reaches the output's name before close(); a stream that goes
/// without it writes nothing more and leaves an existing output as it was, when it could be
/// replaced (see OutputFile).
class OutputTextStream : public ByteBuffer {
public:
    OutputTextStream(OutputTextStream&&) noexcept = default;
    OutputTextStream& operator=(OutputTextStream&&) noexcept = default;
    ~OutputTextStream() override = default;

    /// Writes `text` after what the line built in place holds, and the line end, CR LF.
    void WriteLine(std::string_view text);
    /// The line built in place so far.
    std::string_view openLine() const { return built().substr(lineStart_); }
    /// Forgets the line being built.
    void dropLine() { end_ = lineStart_; }
    /// What a write that fails as the stream closes leaves in the output's place.
    enum class AfterAFailedWrite {
        WholeLinesSoFar,  // the lines before the failed write
        OldOutput,        // a replaced output as it was; in place, the lines before it
    };
    /// Writes the ended lines and puts them in the output's place, whole lines only; after a
    /// failed write, as `after` says. A failed write is a failure here at the latest.
    void close(AfterAFailedWrite after = AfterAFailedWrite::WholeLinesSoFar);
    /// Closes without writing anything more; a replaced output stays as it was.
    void abandon() noexcept { file_.abandon(); }
    /// How the lines reach the output. In place, nothing has changed the output until
    /// emptyInPlace() empties it.
    OutputFile::Way way() const { return file_.way(); }
    void emptyInPlace() { file_.emptyInPlace(); }
    /// The output as the run found it.
    const FileIdentity& identity() const { return file_.identity(); }

private:
    friend class FileSystemObject;
    explicit OutputTextStream(OutputFile file);
    void makeRoom(std::size_t needed) override;
    void flush();

    OutputFile file_;
    WriteBehind writeBehind_;    // a replacement's rows, on their way to the disk before its sync
    std::size_t lineStart_ = 0;  // buffer_[0, lineStart_) holds ended lines, the rest the open one
    std::vector<std::size_t> lineEnds_;  // where each ended line in the buffer ends
    std::uint64_t kept_ = 0;             // the bytes of whole lines in the file
};

class FileSystemObject {
public:
    /// Opens the output for a run's lines, creating a missing one; an existing one changes only
    /// at close(), or at emptyInPlace(). Never blocks: a FIFO without a reader is a failure.
    OutputTextStream createOutput(const std::string& path) const;
    /// Opens a regular file for reading, or gives nothing when nothing but a folder is at the
    /// path or the path cannot be reached: the existence test (FileExists) and the open in one
    /// call, so that no file can go between them. A FIFO or a device is a failure, never a hang.
    std::optional<TextStream> OpenTextFile(const std::string& path, ReadBuffer& buffer) const;
    /// The same, starting from what was read of the file before its turn, when there is any.
    std::optional<TextStream> OpenTextFile(const std::string& path, ReadBuffer& buffer,
                                           std::optional<AheadFile> ahead) const;

    /// A service whose runs read each file at its turn until their own opens are slow, as on a
    /// network share or a cold disk, and then keep ReadAheadSettings::kFilesAhead files in
    /// flight.
    FileSystemObject() = default;
    /// A service whose runs read up to `filesAhead` files ahead of their turn, from `start` on;
    /// 0 reads each file only at its turn.
    explicit FileSystemObject(std::size_t filesAhead,
                              ReadAheadSettings::Start start = ReadAheadSettings::Start::Now)
        : readAhead_{filesAhead, start, {}} {}
    explicit FileSystemObject(ReadAheadSettings readAhead) : readAhead_(std::move(readAhead)) {}
    const ReadAheadSettings& readAhead() const { return readAhead_; }

private:
    ReadAheadSettings readAhead_{
        ReadAheadSettings::kFilesAhead, ReadAheadSettings::Start::OnSlowOpens, {}};
};
