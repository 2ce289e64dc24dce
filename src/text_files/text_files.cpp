#include "text_files/text_files.h"

#include <algorithm>
#include <utility>

#include "messages/messages.h"

using namespace file_io;

namespace {

// The most one read asks for by default; a build for testing the reader makes it tiny, so that
// lines and line ends cross every boundary.
#ifdef QUILLET_READ_CHUNK
constexpr std::size_t kReadChunk = QUILLET_READ_CHUNK;
#else
constexpr std::size_t kReadChunk = ReadBuffer::kSize;
#endif

// The output's buffer starts as large as the reader's; it grows only for a line longer than
// that. Its ended lines are written a buffer at a time, not a write a line (generation_bench
// run/small and run/small_replacing, bench/FIGURES.md).
constexpr std::size_t kOutputBufferSize = ReadBuffer::kSize;

// What WriteLine ends every line with, whatever the system.
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

ReadBuffer::ReadBuffer() : ReadBuffer(kReadChunk) {}

ReadBuffer::ReadBuffer(std::size_t readChunk)
    : data_(allocate(kSize + kSlack)),
      capacity_(kSize),
      readChunk_(std::max<std::size_t>(readChunk, 1)) {}

void ReadBuffer::lend(Bytes bytes, std::size_t capacity) {
    if (!own_) {
        own_ = std::move(data_);
        ownCapacity_ = capacity_;
    }
    data_ = std::move(bytes);
    // The last kSlack bytes are slack, as past our own capacity.
    capacity_ = capacity - kSlack;
}

void ReadBuffer::restore() {
    if (own_) {
        data_ = std::move(own_);
        capacity_ = ownCapacity_;
    }
}

TextStream::TextStream(FileHandle handle, std::string path, FileIdentity identity,
                       std::uint64_t size, ReadBuffer& buffer)
    : handle_(std::move(handle)),
      path_(std::move(path)),
      identity_(identity),
      buffer_(&buffer),
      size_(size),
      unread_(size) {
    buffer.restore();
}

TextStream::TextStream(AheadFile file, std::string path, ReadBuffer& buffer)
    : TextStream(std::move(file.handle), std::move(path), file.status.identity, file.status.size,
                 buffer) {
    ahead_ = std::move(file.bytes);
}

long long TextStream::readMore(char* into, std::size_t size) {
    if (ahead_.taken < ahead_.length) {
        const std::size_t some = std::min(size, ahead_.length - ahead_.taken);
        std::memcpy(into, ahead_.data.get() + ahead_.taken, some);
        ahead_.taken += some;
        return static_cast<long long>(some);
    }
    ahead_.data.reset();
    if (!handle_) {
        return 0;  // read whole ahead, and closed
    }
    const auto got = readSome(handle_, into, size);
    if (!got) {
        failRead(path_, got.error());
    }
    return static_cast<long long>(*got);
}

bool TextStream::fill() {
    if (eof_) {
        return false;
    }
    if (end_ == 0 && ahead_.taken == 0 && ahead_.length > 0 &&
        buffer_->readChunk_ >= ReadBuffer::kSize) {
        // What was read ahead becomes the buffer as it is, without a copy; a buffer whose reads
        // are kept small takes it in reads of that size instead.
        buffer_->lend(std::move(ahead_.data), ahead_.capacity);
        ahead_.taken = ahead_.length;
        return account(static_cast<long long>(ahead_.length));
    }
    char* data = buffer_->data_.get();
    if (begin_ > 0) {
        std::memmove(data, data + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_->capacity_) {
        // One line fills the whole buffer: it grows, but never far past what the file holds.
        std::size_t size = buffer_->capacity_ * 2;
        if (unread_ > 0 && unread_ < size - end_) {
            size = end_ + static_cast<std::size_t>(unread_);
        }
        grow(buffer_->data_, size + ReadBuffer::kSlack);
        buffer_->capacity_ = size;
        data = buffer_->data_.get();
    }
    return account(readMore(data + end_, std::min(buffer_->capacity_ - end_, buffer_->readChunk_)));
}

bool TextStream::account(long long got) {
    end_ += static_cast<std::size_t>(got);
    // Once the size the file had at opening is read, its end needs no read of its own: a read
    // a file costs (generation_bench run/small, bench/FIGURES.md).
    const auto read = static_cast<std::uint64_t>(got);
    eof_ = got == 0 || (unread_ > 0 && read >= unread_);
    unread_ = read >= unread_ ? 0 : unread_ - read;
    return got > 0;
}

bool TextStream::refill(std::size_t& scan) {
    const std::size_t before = begin_;
    const bool more = fill();
    scan -= before - begin_;  // fill moves the unread bytes to the front
    return more;
}

// A plain search: the run reads one line a file so, the rest a block at a time through
// buffered().
std::string_view TextStream::ReadLine() {
    std::size_t scan = begin_;  // bytes before it hold no line end
    for (;;) {
        const char* data = buffer_->data_.get();
        const char* stop =
            std::find_if(data + scan, data + end_, [](char c) { return c == '\r' || c == '\n'; });
        if (stop == data + end_) {
            scan = end_;
            if (!refill(scan)) {
                // The last line, with no line end after it.
                const std::string_view line{buffer_->data_.get() + begin_, end_ - begin_};
                begin_ = end_;
                return line;
            }
            continue;
        }
        const auto at = static_cast<std::size_t>(stop - data);
        if (*stop == '\r' && at + 1 == end_ && !eof_) {
            // Whether this CR is half of a CR LF shows only in the next read.
            scan = at;
            refill(scan);
            continue;
        }
        const std::string_view line{data + begin_, at - begin_};
        const bool crLf = *stop == '\r' && at + 1 < end_ && data[at + 1] == '\n';
        begin_ = at + (crLf ? 2 : 1);
        return line;
    }
}

OutputTextStream::OutputTextStream(OutputFile file)
    : ByteBuffer(kOutputBufferSize),
      file_(std::move(file)),
      writeBehind_(file_.way() == OutputFile::Way::Replacing) {}

// Writes the ended lines; the open line moves to the front of the buffer. After a failed write
// the file holds kept_ bytes of whole lines, and whatever of a torn one close() cuts off.
void OutputTextStream::flush() {
    const std::size_t ended = std::exchange(lineStart_, 0);
    const std::size_t open = std::exchange(end_, 0) - ended;
    // Emptied first: after a failed write nothing is written twice.
    char* data = buffer_.get();
    std::size_t wrote = 0;
    std::optional<SystemError> error;
    while (wrote < ended) {
        const auto some = writeSome(file_.handle(), data + wrote, ended - wrote);
        if (!some || *some == 0) {
            error = some ? errorOf(0) : some.error();
            break;
        }
        wrote += *some;
    }
    writeBehind_.wrote(file_.handle(), wrote);
    const auto whole = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), wrote);
    kept_ += whole == lineEnds_.begin() ? 0 : *std::prev(whole);
    lineEnds_.clear();
    std::memmove(data, data + ended, open);
    end_ = open;
    if (error) {
        failWrite(file_.path(), *error);
    }
}

void OutputTextStream::makeRoom(std::size_t needed) {
    if (lineStart_ > 0) {
        flush();
    }
    if (needed > capacity_ - end_) {
        // A line longer than the buffer: it must stay whole until it ends.
        reserve(std::max(capacity_ * 2, end_ + needed));
    }
}

void OutputTextStream::WriteLine(std::string_view text) {
    append(text);
    append(kLineEnd);
    lineStart_ = end_;
    lineEnds_.push_back(end_);
}

void OutputTextStream::close(AfterAFailedWrite after) {
    dropLine();
    std::optional<Failure> failed;
    try {
        flush();
    } catch (const Failure& failure) {
        if (after == AfterAFailedWrite::OldOutput && way() == OutputFile::Way::Replacing) {
            abandon();
            throw;
        }
        failed = failure;
    }
    try {
        file_.commit(kept_);
    } catch (const Failure& failure) {
        throw failed ? bothFailures(*failed, failure) : failure;
    }
    if (failed) {
        throw *failed;
    }
}

OutputTextStream FileSystemObject::createOutput(const std::string& path) const {
    return OutputTextStream(OutputFile::open(path));
}

std::optional<TextStream> FileSystemObject::OpenTextFile(const std::string& path,
                                                         ReadBuffer& buffer) const {
    auto handle = tryOpenForReading(path);
    if (!handle) {
        if (isMissing(handle.error(), path)) {
            return std::nullopt;
        }
        failOpen(path, true, handle.error());
    }
    const auto status = statusOf(*handle);
    if (!status) {
        failOpen(path, true, status.error());
    }
    if (status->kind != FileKind::Regular) {
        if (status->kind == FileKind::Folder) {
            return std::nullopt;
        }
        failOpen(path, true, "not a regular file");
    }
    return TextStream(std::move(*handle), path, status->identity, status->size, buffer);
}

std::optional<TextStream> FileSystemObject::OpenTextFile(const std::string& path,
                                                         ReadBuffer& buffer,
                                                         std::optional<AheadFile> ahead) const {
    if (!ahead) {
        return OpenTextFile(path, buffer);
    }
    return TextStream(std::move(*ahead), path, buffer);
}
