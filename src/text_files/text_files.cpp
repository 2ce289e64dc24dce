#include "text_files/text_files.h"

#include <algorithm>
#include <cerrno>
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

// The rows' buffer starts as large as the lines'; it grows only for a row longer than that. At
// 64 KiB, generation_bench run/small took 3 to 24 % longer in three runs (2026-12-17).
constexpr std::size_t kRowBufferSize = ReadBuffer::kSize;

}  // namespace

ReadBuffer::ReadBuffer() : ReadBuffer(kReadChunk) {}

ReadBuffer::ReadBuffer(std::size_t readChunk)
    : data_(allocate(kSize + kShortField)),
      capacity_(kSize),
      readChunk_(std::max<std::size_t>(readChunk, 1)) {}

void ReadBuffer::lend(Bytes bytes, std::size_t capacity) {
    if (!own_) {
        own_ = std::move(data_);
        ownCapacity_ = capacity_;
    }
    data_ = std::move(bytes);
    // The last kShortField bytes are the short field copy's, as past our own capacity.
    capacity_ = capacity - kShortField;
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
    if (handle_.get() < 0) {
        return 0;  // read whole ahead, and closed
    }
    long long got = 0;
    do {
        got = readSome(handle_, into, size);
    } while (got < 0 && errno == EINTR);
    return got;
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
        grow(buffer_->data_, size + kShortField);
        buffer_->capacity_ = size;
        data = buffer_->data_.get();
    }
    return account(readMore(data + end_, std::min(buffer_->capacity_ - end_, buffer_->readChunk_)));
}

bool TextStream::account(long long got) {
    if (got < 0) {
        throw Failure(failure_number::kDeviceIo,
                      "Cannot read input file " + path_ + ": " + reasonOf(errno));
    }
    end_ += static_cast<std::size_t>(got);
    // Once the size the file had at opening is read, its end needs no read of its own:
    // generation_bench run/small 238 ns a line against 261 with that read (2026-12-17).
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

// A plain search: the run reads one line a file so, the rest goes through appendValues.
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
    : RowBuilder(kRowBufferSize),
      file_(std::move(file)),
      writeBehind_(file_.way() == OutputFile::Way::Replacing) {}

// Writes the ended rows; the open row moves to the front of the buffer. After a failed write
// the file holds kept_ bytes of whole rows, and whatever of a torn one close() cuts off.
void OutputTextStream::flush() {
    const std::size_t ended = std::exchange(rowStart_, 0);
    const std::size_t open = std::exchange(end_, 0) - ended;
    // Emptied first: after a failed write nothing is written twice.
    char* data = buffer_.get();
    std::size_t wrote = 0;
    int error = 0;
    while (wrote < ended) {
        const long long some = writeSome(file_.handle(), data + wrote, ended - wrote);
        if (some < 0 && errno == EINTR) {
            continue;
        }
        if (some <= 0) {
            error = some < 0 ? errno : EIO;
            break;
        }
        wrote += static_cast<std::size_t>(some);
    }
    writeBehind_.wrote(file_.handle(), wrote);
    const auto whole = std::upper_bound(rowEnds_.begin(), rowEnds_.end(), wrote);
    kept_ += whole == rowEnds_.begin() ? 0 : *std::prev(whole);
    rowEnds_.clear();
    std::memmove(data, data + ended, open);
    end_ = open;
    if (error != 0) {
        failWrite(file_.path(), error);
    }
}

void OutputTextStream::makeRoom(std::size_t needed) {
    if (rowStart_ > 0) {
        flush();
    }
    if (needed > capacity_ - end_) {
        // A row longer than the buffer: it must stay whole until it ends.
        reserve(std::max(capacity_ * 2, end_ + needed));
    }
}

void OutputTextStream::endRow() {
    if (end_ == rowStart_) {
        return;
    }
    append("\r\n");
    rowStart_ = end_;
    rowEnds_.push_back(end_);
}

void OutputTextStream::close() {
    dropRow();
    std::optional<Failure> failed;
    try {
        flush();
    } catch (const Failure& failure) {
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
    FileHandle handle = openForReading(path);
    if (handle.get() < 0) {
        const int error = errno;
        if (isMissing(error, path)) {
            return std::nullopt;
        }
        failOpen(path, true, error, reasonOf(error));
    }
    const auto status = statusOf(handle);
    if (!status) {
        const int error = errno;
        failOpen(path, true, error, reasonOf(error));
    }
    if (status->kind != FileKind::Regular) {
        if (status->kind == FileKind::Folder) {
            return std::nullopt;
        }
        failOpen(path, true, 0, "not a regular file");
    }
    return TextStream(std::move(handle), path, status->identity, status->size, buffer);
}

std::optional<TextStream> FileSystemObject::OpenTextFile(const std::string& path,
                                                         ReadBuffer& buffer,
                                                         std::optional<AheadFile> ahead) const {
    if (!ahead) {
        return OpenTextFile(path, buffer);
    }
    return TextStream(std::move(*ahead), path, buffer);
}
