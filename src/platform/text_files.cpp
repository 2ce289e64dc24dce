#include "platform/text_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "main_window/messages.h"

namespace fs = std::filesystem;

// The few system calls the service needs, under one spelling for POSIX and Windows.
namespace {
#ifdef _WIN32
using FileStatus = struct _stat64;
int openFile(const char* path, int flags) {
    return ::_open(path, flags | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long long readFile(int handle, char* into, std::size_t size) {
    return ::_read(handle, into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
long long writeFile(int handle, const char* from, std::size_t size) {
    return ::_write(handle, from, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int closeFile(int handle) {
    return ::_close(handle);
}
int statusOf(int handle, FileStatus& status) {
    return ::_fstat64(handle, &status);
}
constexpr int kReadFlags = _O_RDONLY;
constexpr int kWriteFlags = _O_WRONLY | _O_CREAT | _O_TRUNC;
#else
using FileStatus = struct stat;
int openFile(const char* path, int flags) {
    return ::open(path, flags, 0666);
}
long long readFile(int handle, char* into, std::size_t size) {
    return ::read(handle, into, size);
}
long long writeFile(int handle, const char* from, std::size_t size) {
    return ::write(handle, from, size);
}
int closeFile(int handle) {
    return ::close(handle);
}
int statusOf(int handle, FileStatus& status) {
    return ::fstat(handle, &status);
}
// Non-blocking, so that opening a FIFO returns at once; it does nothing to regular files.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
#endif
}  // namespace

namespace {

// Large enough that a typical statistics file arrives in one read.
constexpr std::size_t kChunk = 64 * 1024;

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
    const char* what =
        mode == IOMode::ForReading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(openFailureNumber(error, mode), what + path + ": " + reason);
}

std::string reasonOf(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

bool isMissing(int error, const std::string& path) {
    if (error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG
#ifdef ELOOP
        || error == ELOOP
#endif
    ) {
        return true;
    }
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

}  // namespace

TextStream::TextStream(int handle, std::string path, IOMode mode, std::uint64_t size)
    : handle_(handle),
      path_(std::move(path)),
      mode_(mode),
      buffer_(std::make_unique_for_overwrite<char[]>(kChunk)),
      capacity_(kChunk),
      unread_(size) {}

TextStream::Handle::Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

TextStream::Handle& TextStream::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool TextStream::Handle::close() {
    const int handle = std::exchange(handle_, -1);
    return handle < 0 || closeFile(handle) == 0;
}

TextStream::~TextStream() {
    if (mode_ == IOMode::ForWriting && handle_.get() >= 0) {
        try {
            flush();
        } catch (const Failure&) {
            // Only a failure path lets a written stream go unclosed; it is being reported.
        }
    }
}

bool TextStream::fill() {
    if (eof_) {
        return false;
    }
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        // One line fills the whole buffer: it is longer than any chunk, so the buffer grows.
        auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
        std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
    }
    long long got;
    do {
        got = readFile(handle_.get(), buffer_.get() + end_, capacity_ - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        throw Failure(failure_number::kDeviceIo,
                      "Cannot read input file " + path_ + ": " + reasonOf(errno));
    }
    end_ += static_cast<std::size_t>(got);
    // Once the size the file had at opening is read, its end needs no read of its own.
    const auto read = static_cast<std::uint64_t>(got);
    eof_ = got == 0 || (unread_ > 0 && read >= unread_);
    unread_ = read >= unread_ ? 0 : unread_ - read;
    return got > 0;
}

bool TextStream::AtEndOfStream() {
    if (mode_ != IOMode::ForReading) {
        throw Failure(54, "Bad file mode: " + path_ + " is open for writing");
    }
    return begin_ == end_ && !fill();
}

namespace {

// The first CR or LF in [from, end), or end. Lines are short, and one pass for both bytes, 16 at
// a time, beats a library search for each.
const char* findLineEnd(const char* from, const char* end) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (hits != 0) {
            return from + std::countr_zero(static_cast<unsigned>(hits));
        }
    }
#endif
    while (from < end && *from != '\n' && *from != '\r') {
        ++from;
    }
    return from;
}

}  // namespace

std::string_view TextStream::ReadLine() {
    if (AtEndOfStream()) {
        throw Failure(62, "Input past end of file " + path_);
    }
    std::size_t scanned = 0;  // bytes after begin_ known to hold no line end
    for (;;) {
        const char* data = buffer_.get();
        const std::size_t stop = findLineEnd(data + begin_ + scanned, data + end_) - data;
        if (stop < end_) {
            if (data[stop] == '\r' && stop + 1 == end_ && !eof_) {
                // Whether this CR is half of a CR LF shows only in the next chunk.
                scanned = stop - begin_;
                fill();
                continue;
            }
            const std::string_view line(data + begin_, stop - begin_);
            const bool crLf = data[stop] == '\r' && stop + 1 < end_ && data[stop + 1] == '\n';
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
                  "Cannot write output file " + path_ + ": " + reasonOf(error));
}

void TextStream::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const long long wrote = writeFile(handle_.get(), data, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            failWrite(wrote < 0 ? errno : EIO);
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

void TextStream::flush() {
    writeAll(buffer_.get(), std::exchange(end_, 0));
}

void TextStream::WriteLine(std::string_view text) {
    if (mode_ != IOMode::ForWriting || handle_.get() < 0) {
        throw Failure(54, "Bad file mode: " + path_ + " is not open for writing");
    }
    for (const std::string_view part : {text, std::string_view("\r\n")}) {
        if (end_ + part.size() > capacity_) {
            flush();
        }
        if (part.size() > capacity_) {
            writeAll(part.data(), part.size());
        } else {
            std::memcpy(buffer_.get() + end_, part.data(), part.size());
            end_ += part.size();
        }
    }
}

void TextStream::Close() {
    if (handle_.get() < 0) {
        return;
    }
    if (mode_ == IOMode::ForWriting) {
        flush();  // on failure the handle still closes, when the stream goes
    }
    errno = 0;
    if (!handle_.close() && mode_ == IOMode::ForWriting) {
        failWrite(errno);
    }
}

SameFileTest::SameFileTest(const std::string& path) : path_(path) {
#ifdef _WIN32
    std::error_code ignored;
    exists_ = fs::exists(path, ignored);
#else
    struct stat status {};
    exists_ = ::stat(path.c_str(), &status) == 0;
    device_ = status.st_dev;
    inode_ = status.st_ino;
#endif
}

bool SameFileTest::matches(const std::string& other) const {
    if (!exists_) {
        return false;
    }
#ifdef _WIN32
    // Windows gives no inode numbers through stat; the library asks the file system for both.
    std::error_code error;
    return fs::equivalent(path_, other, error);
#else
    struct stat status {};
    return ::stat(other.c_str(), &status) == 0 && status.st_dev == device_ &&
           status.st_ino == inode_;
#endif
}

bool FileSystemObject::FileExists(const std::string& path) const {
    std::error_code error;
    const auto status = fs::status(path, error);
    return fs::exists(status) && !fs::is_directory(status);
}

std::optional<TextStream> FileSystemObject::OpenExistingFile(const std::string& path) const {
    const int handle = openFile(path.c_str(), kReadFlags);
    if (handle < 0) {
        const int error = errno;
        if (isMissing(error, path)) {
            return std::nullopt;
        }
        failOpen(path, IOMode::ForReading, error, reasonOf(error));
    }
    FileStatus status{};
    if (statusOf(handle, status) != 0) {
        const int error = errno;
        closeFile(handle);
        failOpen(path, IOMode::ForReading, error, reasonOf(error));
    }
    if ((status.st_mode & S_IFMT) != S_IFREG) {
        closeFile(handle);
        if ((status.st_mode & S_IFMT) == S_IFDIR) {
            return std::nullopt;
        }
        failOpen(path, IOMode::ForReading, 0, "not a regular file");
    }
    return TextStream(handle, path, IOMode::ForReading, static_cast<std::uint64_t>(status.st_size));
}

TextStream FileSystemObject::OpenTextFile(const std::string& path, IOMode mode) const {
    if (mode == IOMode::ForReading) {
        if (auto stream = OpenExistingFile(path)) {
            return std::move(*stream);
        }
        const bool folder = fs::is_directory(path);
        failOpen(path, mode, folder ? EISDIR : ENOENT,
                 folder ? "not a regular file" : reasonOf(ENOENT));
    }
    const int handle = openFile(path.c_str(), kWriteFlags);
    if (handle < 0) {
        const int error = errno;
        failOpen(path, mode, error, reasonOf(error));
    }
    return TextStream(handle, path, mode, 0);
}
