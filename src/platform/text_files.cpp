#include "platform/text_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "main_window/messages.h"

namespace fs = std::filesystem;

namespace {

// Large enough that a typical statistics file arrives in one read.
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

std::int32_t openFailureNumber(int error, IOMode mode) {
    switch (error) {
        case ENOENT:
            return mode == IOMode::ForReading ? failure_number::kFileNotFound
                                              : failure_number::kPathNotFound;
        case ENOTDIR:
            return failure_number::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return failure_number::kPermissionDenied;
        case ENOSPC:
            return failure_number::kDiskFull;
        default:
            return failure_number::kPathFileAccess;
    }
}

[[noreturn]] void failOpen(const std::string& path, IOMode mode, int error,
                           const std::string& reason) {
    const char* what = mode == IOMode::ForReading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(openFailureNumber(error, mode), what + path + ": " + reason);
}

}  // namespace

TextStream::TextStream(std::FILE* file, std::string path, IOMode mode)
    : file_(file), path_(std::move(path)), mode_(mode) {
    if (mode_ == IOMode::ForReading) {
        // Our buffer is the only one: the C library's would copy every byte a second time.
        std::setvbuf(file_, nullptr, _IONBF, 0);
        capacity_ = kReadChunk;
        buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    } else {
        std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
    }
}

TextStream::TextStream(TextStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      capacity_(other.capacity_),
      begin_(other.begin_),
      end_(other.end_),
      lfScanned_(other.lfScanned_),
      eof_(other.eof_) {}

TextStream& TextStream::operator=(TextStream&& other) noexcept {
    if (this != &other) {
        TextStream gone(std::move(*this));
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
        mode_ = other.mode_;
        buffer_ = std::move(other.buffer_);
        capacity_ = other.capacity_;
        begin_ = other.begin_;
        end_ = other.end_;
        lfScanned_ = other.lfScanned_;
        eof_ = other.eof_;
    }
    return *this;
}

TextStream::~TextStream() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool TextStream::fill() {
    if (eof_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        lfScanned_ = lfScanned_ > begin_ ? lfScanned_ - begin_ : 0;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        // One line fills the whole buffer: it is longer than any chunk, so the buffer grows.
        auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    const std::size_t wanted = capacity_ - end_;
    errno = 0;
    const std::size_t got = std::fread(buffer_.get() + end_, 1, wanted, file_);
    if (got < wanted) {
        if (std::ferror(file_)) {
            const int error = errno;
            throw Failure(failure_number::kDeviceIo, "Cannot read input file " + path_ + ": " +
                                                         std::strerror(error != 0 ? error : EIO));
        }
        eof_ = true;
    }
    end_ += got;
    return got > 0;
}

bool TextStream::AtEndOfStream() { return begin_ == end_ && !fill(); }

std::size_t TextStream::findLineFeed(std::size_t from) {
    if (lfScanned_ < from) {
        lfScanned_ = from;
    }
    if (lfScanned_ < end_ && buffer_[lfScanned_] != '\n') {
        const void* lf = std::memchr(buffer_.get() + lfScanned_, '\n', end_ - lfScanned_);
        lfScanned_ = lf != nullptr ? static_cast<const char*>(lf) - buffer_.get() : end_;
    }
    return lfScanned_;
}

std::string_view TextStream::ReadLine() {
    if (mode_ != IOMode::ForReading) {
        throw Failure(54, "Bad file mode: " + path_ + " is open for writing");
    }
    if (AtEndOfStream()) {
        throw Failure(62, "Input past end of file " + path_);
    }
    std::size_t scanned = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        const std::size_t from = begin_ + scanned;
        const std::size_t lf = findLineFeed(from);
        const void* cr = std::memchr(buffer_.get() + from, '\r', lf - from);
        const std::size_t stop = cr != nullptr ? static_cast<const char*>(cr) - buffer_.get() : lf;
        if (stop < end_) {
            if (buffer_[stop] == '\r' && stop + 1 == end_ && !eof_) {
                // Whether this CR is half of a CR LF shows only in the next chunk.
                scanned = stop - begin_;
                fill();
                continue;
            }
            const std::string_view line(buffer_.get() + begin_, stop - begin_);
            const bool crLf = buffer_[stop] == '\r' && stop + 1 < end_ && buffer_[stop + 1] == '\n';
            begin_ = stop + (crLf ? 2 : 1);
            return line;
        }
        scanned = end_ - begin_;
        if (!fill()) {
            const std::string_view line(buffer_.get() + begin_, end_ - begin_);
            begin_ = end_;
            return line;
        }
    }
}

void TextStream::failWrite(int error) const {
    const bool full = error == ENOSPC
#ifdef EDQUOT
                      || error == EDQUOT
#endif
        ;
    throw Failure(full ? failure_number::kDiskFull : failure_number::kDeviceIo,
                  "Cannot write output file " + path_ + ": " + std::strerror(error != 0 ? error : EIO));
}

void TextStream::WriteLine(std::string_view text) {
    if (mode_ != IOMode::ForWriting || file_ == nullptr) {
        throw Failure(54, "Bad file mode: " + path_ + " is not open for writing");
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
        std::fwrite("\r\n", 1, 2, file_) != 2) {
        failWrite(errno);
    }
}

void TextStream::Close() {
    if (file_ == nullptr) {
        return;
    }
    errno = 0;
    const bool failed = std::fclose(std::exchange(file_, nullptr)) != 0;
    if (failed && mode_ == IOMode::ForWriting) {
        failWrite(errno);
    }
}

bool FileSystemObject::FileExists(const std::string& path) const {
    std::error_code error;
    const auto status = fs::status(path, error);
    return fs::exists(status) && !fs::is_directory(status);
}

TextStream FileSystemObject::OpenTextFile(const std::string& path, IOMode mode) const {
    if (mode == IOMode::ForReading) {
        std::error_code error;
        const auto status = fs::status(path, error);
        if (error) {
            failOpen(path, mode, error.value(), error.message());
        }
        if (!fs::is_regular_file(status)) {
            failOpen(path, mode, 0, "not a regular file");
        }
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), mode == IOMode::ForReading ? "rb" : "wb");
    if (file == nullptr) {
        const int error = errno;
        failOpen(path, mode, error, std::strerror(error != 0 ? error : EIO));
    }
    return TextStream(file, path, mode);
}

bool FileSystemObject::SameFile(const std::string& a, const std::string& b) const {
    std::error_code error;
    return fs::equivalent(a, b, error);
}
