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
#include "text_files/read_ahead.h"
#include "text_files/row_builder.h"

// Quillet's own text-file service: line-wise reading and row-wise writing of single-byte text.
// Every byte is one character and passes unchanged; failures are Failure.

/// The read buffer of a whole run, handed from file to file so that no file allocates its own.
// generation_bench run/small: 236 and 238 ns a line of CPU time against 271 and 275 with a new
// buffer for each file (two runs of 5 and 4 rounds, each build in turn, 2026-12-17).
class ReadBuffer {
public:
    /// What the buffer holds at first: large enough that a typical statistics file arrives in
    /// one read.
    // At 64 KiB every run of generation_bench was a few per cent slower, on a noisy machine:
    // run/large 13.8 ns a line against 16.4, run/short 16.4 against 17.2 (medians of 5 rounds,
    // each build in turn, 2026-12-17).
    static constexpr std::size_t kSize = std::size_t{256} * 1024;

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
    /// kShortField bytes of slack at the end.
    void lend(Bytes bytes, std::size_t capacity);
    /// Holds its own bytes again; lent ones are freed.
    void restore();

    Bytes data_;  // capacity_ bytes, and kShortField more that a short field's copy may read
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
    /// Reads up to `most` lines, the same lines as ReadLine gives, and adds "," and each one's
    /// ExtractValue to the row being built, without a call a line; gives how many it read.
    std::size_t appendValues(RowBuilder& row, std::size_t most);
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
    struct ValueScan;
    void appendBlock(ValueScan& scan, RowBuilder& row, std::size_t most);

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

/// The output of a run, filled row by row. A row is built in place and reaches the file only
/// once it has ended, so that a row can still be dropped. Nothing reaches the output's name
/// before close(); a stream that goes without it writes nothing more and leaves an existing
/// output as it was, when it could be replaced (see OutputFile).
class OutputTextStream : public RowBuilder {
public:
    OutputTextStream(OutputTextStream&&) noexcept = default;
    OutputTextStream& operator=(OutputTextStream&&) noexcept = default;
    ~OutputTextStream() override = default;

    /// Ends the row with CR LF; a row with no bytes at all is dropped instead.
    void endRow();
    /// Forgets the row being built.
    void dropRow() { end_ = rowStart_; }
    /// Writes the ended rows and puts them in the output's place, whole rows only: after a failed
    /// write, the rows before it. A failed write is a failure here at the latest.
    void close();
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
    void makeRoom(std::size_t needed) override;
    void flush();

    OutputFile file_;
    WriteBehind writeBehind_;   // a replacement's rows, on their way to the disk before its sync
    std::size_t rowStart_ = 0;  // buffer_[0, rowStart_) holds ended rows, the rest the open one
    std::vector<std::size_t> rowEnds_;  // where each ended row in the buffer ends
    std::uint64_t kept_ = 0;            // the bytes of whole rows in the file
};

class FileSystemObject {
public:
    /// Opens the output for a run's rows, creating a missing one; an existing one changes only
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
    /// network share or a cold disk, and then keep ReadAhead::kFilesAhead files in flight.
    FileSystemObject() = default;
    /// A service whose runs read up to `filesAhead` files ahead of their turn, from `start` on;
    /// 0 reads each file only at its turn.
    explicit FileSystemObject(std::size_t filesAhead,
                              ReadAhead::Start start = ReadAhead::Start::Now)
        : readAhead_{filesAhead, start, {}} {}
    explicit FileSystemObject(ReadAhead::Settings readAhead) : readAhead_(std::move(readAhead)) {}
    const ReadAhead::Settings& readAhead() const { return readAhead_; }

private:
    ReadAhead::Settings readAhead_{ReadAhead::kFilesAhead, ReadAhead::Start::OnSlowOpens, {}};
};
