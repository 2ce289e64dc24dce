#include "platform/text_files.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <new>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include "messages/messages.h"

// The few system calls the service needs, under one spelling for POSIX and Windows.
namespace {
#ifdef _WIN32
using FileStatus = struct _stat64;
// Names are UTF-8 in the core and UTF-16 at every system call, so that every name opens and the
// same-file test sees what the reads see.
int openFile(const char* path, int flags) {
    return ::_wopen(NativePath(path).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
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
int statusOf(const char* path, FileStatus& status) {
    return ::_wstat64(NativePath(path).c_str(), &status);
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
int statusOf(const char* path, FileStatus& status) {
    return ::stat(path, &status);
}
// Non-blocking, so that opening a FIFO returns at once; it does nothing to regular files.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC;
#endif
}  // namespace

namespace {

// Large enough that a typical statistics file arrives in one read.
constexpr std::size_t kBufferSize = std::size_t{256} * 1024;
// The most one read asks for; a build for testing the reader makes it tiny, so that lines and
// line ends cross every boundary.
#ifdef QUILLET_READ_CHUNK
constexpr std::size_t kReadChunk = QUILLET_READ_CHUNK;
#else
constexpr std::size_t kReadChunk = kBufferSize;
#endif

constexpr std::int32_t kInputPastEnd = 62;

Bytes allocate(std::size_t size) {
    Bytes bytes(static_cast<char*>(std::malloc(size)));
    if (!bytes) {
        throw std::bad_alloc();
    }
    return bytes;
}

void grow(Bytes& bytes, std::size_t size) {
    auto* larger = static_cast<char*>(std::realloc(bytes.get(), size));
    if (larger == nullptr) {
        throw std::bad_alloc();
    }
    (void)bytes.release();
    bytes.reset(larger);
}

std::string reasonOf(int error) {
    return std::strerror(error != 0 ? error : EIO);
}

std::int32_t openFailureNumber(int error, bool reading) {
    switch (error) {
        case ENOENT:
            return reading ? failure_number::kFileNotFound : failure_number::kPathNotFound;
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

[[noreturn]] void failOpen(const std::string& path, bool reading, int error,
                           const std::string& reason) {
    const char* what = reading ? "Cannot open input file " : "Cannot create output file ";
    throw Failure(openFailureNumber(error, reading), what + path + ": " + reason);
}

bool isFolder(const std::string& path) {
    FileStatus status{};
    return statusOf(path.c_str(), status) == 0 && (status.st_mode & S_IFMT) == S_IFDIR;
}

// Whether an input that failed to open counts as not there, as an existence test would see it.
bool isMissing(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
#ifdef ELOOP
        case ELOOP:
#endif
            return true;
        case EACCES: {
            // A file that exists but cannot be read is a failure; one behind a folder the user
            // may not enter cannot be seen at all.
            FileStatus status{};
            return statusOf(path.c_str(), status) != 0 || (status.st_mode & S_IFMT) == S_IFDIR;
        }
        default:
            return isFolder(path);
    }
}

#ifdef _WIN32
// Windows's stat gives no file numbers: the volume and the file index come from the handle.
FileIdentity identityOf(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info = nullptr) {
    BY_HANDLE_FILE_INFORMATION got{};
    if (!::GetFileInformationByHandle(handle, &got)) {
        return {};
    }
    if (info != nullptr) {
        *info = got;
    }
    return {got.dwVolumeSerialNumber + 1,  // never the {} of a file that could not be asked
            (std::uint64_t{got.nFileIndexHigh} << 32) | got.nFileIndexLow};
}

FileIdentity identityOf(int handle, const FileStatus& /*status*/) {
    return identityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(handle)));
}

// The identity of whatever is at the path, folders too; nothing when nothing is there.
std::optional<FileIdentity> identityAt(const std::string& path,
                                       BY_HANDLE_FILE_INFORMATION* info = nullptr) {
    const HANDLE handle = ::CreateFileW(
        NativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const FileIdentity identity = identityOf(handle, info);
    ::CloseHandle(handle);
    return identity == FileIdentity{} ? std::nullopt : std::optional(identity);
}
#else
FileIdentity identityOf(int /*handle*/, const FileStatus& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}
#endif

}  // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

bool FileHandle::close() {
    const int handle = std::exchange(handle_, -1);
    return handle < 0 || closeFile(handle) == 0;
}

ReadBuffer::ReadBuffer() : data_(allocate(kBufferSize)), capacity_(kBufferSize) {}

InputTextStream::InputTextStream(FileHandle handle, std::string path, FileIdentity identity,
                                 std::uint64_t size, ReadBuffer& buffer)
    : handle_(std::move(handle)),
      path_(std::move(path)),
      identity_(identity),
      buffer_(&buffer),
      unread_(size) {}

bool InputTextStream::fill() {
    if (eof_) {
        return false;
    }
    blockLength_ = 0;  // the bytes move or grow: the block's masks are stale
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
        grow(buffer_->data_, size);
        buffer_->capacity_ = size;
        data = buffer_->data_.get();
    }
    long long got;
    do {
        got = readFile(handle_.get(), data + end_, std::min(buffer_->capacity_ - end_, kReadChunk));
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

namespace {

struct BlockMasks {
    std::uint64_t ends;
    std::uint64_t equals;
};

// Bit i tells whether byte i of the 64 at `from` is a CR or LF, and an "=": one pass over the
// bytes finds both, 16 at a time.
inline BlockMasks masksOf(const char* from) {
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i eq = _mm_set1_epi8('=');
    BlockMasks masks{0, 0};
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + std::ptrdiff_t{16} * part));
        const auto ends = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        const auto equals =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eq)));
        masks.ends |= std::uint64_t{ends} << (16 * part);
        masks.equals |= std::uint64_t{equals} << (16 * part);
    }
    return masks;
#else
    BlockMasks masks{0, 0};
    for (int i = 0; i < 64; ++i) {
        masks.ends |= std::uint64_t{from[i] == '\n' || from[i] == '\r'} << i;
        masks.equals |= std::uint64_t{from[i] == '='} << i;
    }
    return masks;
#endif
}

}  // namespace

void InputTextStream::scanBlock(std::size_t at) {
    const char* data = buffer_->data_.get();
    blockStart_ = at;
    blockLength_ = std::min<std::size_t>(64, end_ - at);
    // The last bytes read are padded, so that nothing past them is looked at.
    char padded[64] = {};
    if (blockLength_ < 64) {
        std::memcpy(padded, data + at, blockLength_);
    }
    const BlockMasks masks = masksOf(blockLength_ < 64 ? padded : data + at);
    ends_ = masks.ends;
    equals_ = masks.equals;
}

bool InputTextStream::refill(std::size_t& scan, std::size_t& equals) {
    const std::size_t before = begin_;
    const bool more = fill();
    const std::size_t moved = before - begin_;  // fill moves the unread bytes to the front
    scan -= moved;
    if (equals != std::string_view::npos) {
        equals -= moved;
    }
    return more;
}

Line InputTextStream::ReadLine() {
    if (AtEndOfStream()) {
        throw Failure(kInputPastEnd, "Input past end of file " + path_);
    }
    std::size_t scan = begin_;                    // bytes before it hold no line end
    std::size_t equals = std::string_view::npos;  // the first "=" of the line, once seen
    for (;;) {
        if (scan == end_) {
            if (!refill(scan, equals)) {
                // The last line, with no line end after it.
                const Line line{{buffer_->data_.get() + begin_, end_ - begin_},
                                equals == std::string_view::npos ? equals : equals - begin_};
                begin_ = end_;
                return line;
            }
            continue;
        }
        if (scan < blockStart_ || scan >= blockStart_ + blockLength_) {
            scanBlock(scan);
        }
        const std::uint64_t fromScan = ~std::uint64_t{0} << (scan - blockStart_);
        const std::uint64_t ends = ends_ & fromScan;
        if (equals == std::string_view::npos) {
            const std::uint64_t beforeEnd = ends != 0 ? (ends & (0 - ends)) - 1 : ~std::uint64_t{0};
            const std::uint64_t found = equals_ & fromScan & beforeEnd;
            if (found != 0) {
                equals = blockStart_ + static_cast<std::size_t>(std::countr_zero(found));
            }
        }
        if (ends == 0) {
            scan = blockStart_ + blockLength_;
            continue;
        }
        const std::size_t stop = blockStart_ + static_cast<std::size_t>(std::countr_zero(ends));
        const char* data = buffer_->data_.get();
        if (data[stop] == '\r' && stop + 1 == end_ && !eof_) {
            // Whether this CR is half of a CR LF shows only in the next read.
            scan = stop;
            refill(scan, equals);
            continue;
        }
        const Line line{{data + begin_, stop - begin_},
                        equals == std::string_view::npos ? equals : equals - begin_};
        const bool crLf = data[stop] == '\r' && stop + 1 < end_ && data[stop + 1] == '\n';
        begin_ = stop + (crLf ? 2 : 1);
        return line;
    }
}

OutputTextStream::OutputTextStream(FileHandle handle, std::string path, FileIdentity identity)
    : handle_(std::move(handle)),
      path_(std::move(path)),
      identity_(identity),
      buffer_(allocate(kBufferSize)),
      capacity_(kBufferSize) {}

OutputTextStream::~OutputTextStream() {
    if (handle_.get() >= 0) {
        try {
            flush();
        } catch (const Failure&) {
            // Only a failure path lets a written stream go unclosed; it is being reported.
        }
    }
}

namespace {

[[noreturn]] void failWrite(const std::string& path, int error) {
    const bool full = error == ENOSPC || error == EFBIG
#ifdef EDQUOT
                      || error == EDQUOT
#endif
        ;
    throw Failure(full ? failure_number::kDiskFull : failure_number::kDeviceIo,
                  "Cannot write output file " + path + ": " + reasonOf(error));
}

}  // namespace

void OutputTextStream::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const long long wrote = writeFile(handle_.get(), data, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            failWrite(path_, wrote < 0 ? errno : EIO);
        }
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
}

// Writes the ended rows; the open row moves to the front of the buffer.
void OutputTextStream::flush() {
    const std::size_t ended = std::exchange(rowStart_, 0);
    const std::size_t open = std::exchange(end_, 0) - ended;
    // Emptied first: after a failed write nothing is written twice.
    char* data = buffer_.get();
    writeAll(data, ended);
    std::memmove(data, data + ended, open);
    end_ = open;
}

void OutputTextStream::makeRoom(std::size_t needed) {
    if (rowStart_ > 0) {
        flush();
    }
    if (needed > capacity_ - end_) {
        // A row longer than the buffer: it must stay whole until it ends.
        const std::size_t size = std::max(capacity_ * 2, end_ + needed);
        grow(buffer_, size);
        capacity_ = size;
    }
}

void OutputTextStream::EndRow() {
    if (end_ == rowStart_) {
        return;
    }
    Append("\r\n");
    rowStart_ = end_;
}

void OutputTextStream::Close() {
    if (handle_.get() < 0) {
        return;
    }
    DropRow();
    flush();  // on failure the handle still closes, when the stream goes
    errno = 0;
    if (!handle_.close()) {
        failWrite(path_, errno);
    }
}

namespace {

#ifdef _WIN32
constexpr const char* kSeparators = "\\/";
#else
constexpr const char* kSeparators = "/";
#endif

// The folder part of a path, with its separator; "." for a bare name.
std::string folderPartOf(const std::string& path) {
    const auto separator = path.find_last_of(kSeparators);
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator + 1);
}

// A name that stands for one entry of a folder itself.
bool isEntryName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(kSeparators) == std::string_view::npos;
}

}  // namespace

SameFileTest::SameFileTest(const std::string& path, const std::string& folder) {
    const auto separator = folder.find_last_of(kSeparators);
    if (separator != std::string::npos) {
        folderPath_ = folder.substr(0, separator + 1);
    }
    namePrefix_ = folder.substr(separator == std::string::npos ? 0 : separator + 1);
    const std::string listed = folderPath_.empty() ? "." : folderPath_;
    // onlyLinksReach_: the one name of a file with one link, itself no link, in another folder
    // than the inputs. Then only an input that is a link can reach it.
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info{};
    target_ = identityAt(path, &info);
    if (!target_) {
        return;
    }
    const DWORD attributes = ::GetFileAttributesW(NativePath(path).c_str());
    const auto outputFolder = identityAt(folderPartOf(path));
    const auto inputFolder = identityAt(listed);
    onlyLinksReach_ = info.nNumberOfLinks == 1 && attributes != INVALID_FILE_ATTRIBUTES &&
                      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && outputFolder &&
                      inputFolder && *outputFolder != *inputFolder;
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    target_ = identityOf(-1, status);
    if (!folderPath_.empty()) {
        folder_ = FileHandle(::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder_.get() < 0) {
            target_.reset();  // a folder that cannot be reached reaches no file either
            return;
        }
    }
    struct stat own {};
    struct stat outputFolder {};
    struct stat inputFolder {};
    onlyLinksReach_ =
        status.st_nlink == 1 && ::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) &&
        ::stat(folderPartOf(path).c_str(), &outputFolder) == 0 &&
        ::stat(listed.c_str(), &inputFolder) == 0 &&
        !(outputFolder.st_dev == inputFolder.st_dev && outputFolder.st_ino == inputFolder.st_ino);
#endif
}

bool SameFileTest::matches(const std::string& name) const {
    if (!target_) {
        return false;
    }
#ifdef _WIN32
    return identityAt(folderPath_ + namePrefix_ + name) == target_;
#else
    lookup_.assign(namePrefix_).append(name);
    const char* lookup = lookup_.c_str();
    if (folder_.get() >= 0) {
        while (*lookup == '/') {
            ++lookup;  // "a/" + "/b" is a//b, below the folder; never the root's b
        }
    }
    struct stat status {};
    return ::fstatat(folder_.get() >= 0 ? folder_.get() : AT_FDCWD, *lookup != '\0' ? lookup : ".",
                     &status, 0) == 0 &&
           identityOf(-1, status) == *target_;
#endif
}

bool SameFileTest::matchesAny(const std::vector<std::string>& names) const {
    if (!target_) {
        return false;
    }
    if (onlyLinksReach_ && namePrefix_.empty() && names.size() >= kListingFrom) {
        if (const auto verdict = byListing(names)) {
            return *verdict;
        }
    }
    return std::any_of(names.begin(), names.end(),
                       [this](const std::string& name) { return matches(name); });
}

namespace {

// Calls each(name, plain) for every entry of the folder, plain telling a file that is neither a
// link nor a folder. False when the folder cannot be listed.
template <class Each>
bool listFolder([[maybe_unused]] const std::string& folderPath, [[maybe_unused]] int folder,
                Each each) {
#ifdef _WIN32
    WIN32_FIND_DATAW entry{};
    const HANDLE search =
        ::FindFirstFileExW(NativePath(folderPath + "*").c_str(), FindExInfoBasic, &entry,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string name;
    do {
        const int size =
            ::WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, nullptr, 0, nullptr, nullptr);
        name.resize(size > 0 ? static_cast<std::size_t>(size) : 1);
        ::WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name.data(), size, nullptr, nullptr);
        name.pop_back();  // the terminating NUL
        constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        each(std::string_view(name), (entry.dwFileAttributes & kNotPlain) == 0);
    } while (::FindNextFileW(search, &entry));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    return complete;
#else
    const int listing =
        ::openat(folder >= 0 ? folder : AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return false;
    }
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        each(std::string_view(entry->d_name), entry->d_type == DT_REG);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    return complete;
#endif
}

}  // namespace

// One pass over the folder's entries tells which inputs are links: only those, and names it does
// not list as they are, need a lookup of their own. Nothing when it cannot be listed.
std::optional<bool> SameFileTest::byListing(const std::vector<std::string>& names) const {
    std::unordered_map<std::string_view, bool> seen;
    seen.reserve(names.size());
    for (const auto& name : names) {
        if (!isEntryName(name)) {
            if (matches(name)) {
                return true;
            }
            continue;
        }
        seen.emplace(name, false);
    }
    bool matched = false;
    const bool listed =
        listFolder(folderPath_, folder_.get(), [&](std::string_view entry, bool plain) {
            const auto it = seen.find(entry);
            if (it == seen.end() || matched) {
                return;
            }
            it->second = true;
            matched = !plain && matches(std::string(entry));
        });
    if (matched) {
        return true;
    }
    if (!listed) {
        return std::nullopt;
    }
    return std::any_of(seen.begin(), seen.end(), [this](const auto& name) {
        return !name.second && matches(std::string(name.first));
    });
}

OutputTextStream FileSystemObject::CreateTextFile(const std::string& path) const {
    const int handle = openFile(path.c_str(), kWriteFlags);
    if (handle < 0) {
        // Windows refuses to open a folder as "access denied"; it is a folder all the same.
        const int error = errno == EACCES && isFolder(path) ? EISDIR : errno;
        failOpen(path, false, error, reasonOf(error));
    }
    FileHandle owned(handle);
    FileStatus status{};
    if (statusOf(handle, status) != 0) {
        const int error = errno;
        failOpen(path, false, error, reasonOf(error));
    }
#ifndef _WIN32
    // Open without blocking, write blocking: a slow reader must not make rows fail.
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        failOpen(path, false, error, reasonOf(error));
    }
#endif
    return OutputTextStream(std::move(owned), path, identityOf(handle, status));
}

std::optional<InputTextStream> FileSystemObject::OpenExistingFile(const std::string& path,
                                                                  ReadBuffer& buffer) const {
    FileHandle handle(openFile(path.c_str(), kReadFlags));
    if (handle.get() < 0) {
        const int error = errno;
        if (isMissing(error, path)) {
            return std::nullopt;
        }
        failOpen(path, true, error, reasonOf(error));
    }
    FileStatus status{};
    if (statusOf(handle.get(), status) != 0) {
        const int error = errno;
        failOpen(path, true, error, reasonOf(error));
    }
    if ((status.st_mode & S_IFMT) != S_IFREG) {
        if ((status.st_mode & S_IFMT) == S_IFDIR) {
            return std::nullopt;
        }
        failOpen(path, true, 0, "not a regular file");
    }
    const FileIdentity identity = identityOf(handle.get(), status);
    return InputTextStream(std::move(handle), path, identity,
                           static_cast<std::uint64_t>(status.st_size), buffer);
}

void IgnoreWriteSignals() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
