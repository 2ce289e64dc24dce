/*
 * The POSIX half of file_io wraps open, read, write, stat, statx, posix_fadvise and
 * sched_getaffinity behind file_io's names. Failures become SystemError through lastError, which
 * reads errno, so it must be called before any other system call can change errno. stat and statx
 * results both pass through kindOf and unitsOf, so their kinds and nanosecond times match. A
 * file's identity is its device and inode, which is why sameFile only compares identities.
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#ifdef __linux__
#include <sched.h>
#endif
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include "messages/messages.h"
#include "system/file_io.h"

void FileTraits::free(Native descriptor) {
    ::close(descriptor);
}

std::optional<SystemError> FileHandle::close() {
    // Released first so that the handle's destructor cannot close the descriptor a second time,
    // even when this close fails.
    const int descriptor = release();
    // A negative descriptor means none was open, which reports no error.
    if (descriptor < 0 || ::close(descriptor) == 0) {
        return std::nullopt;
    }
    return file_io::lastError();
}

void ignoreWriteSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string inSystemCodePage(const std::string& name) {
    return name;  // names are the system's bytes already
}

namespace file_io {

namespace {

FileKind kindOf(mode_t mode) {
    // Only the type bits are compared; FIFOs, devices, sockets and anything else become Other.
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileKind::Regular;
        case S_IFDIR:
            return FileKind::Folder;
        default:
            return FileKind::Other;
    }
}

// A time of stat's (timespec) or of statx's (statx_timestamp), in the file's time units.
template <typename Time>
std::int64_t unitsOf(const Time& time) {
    // Times are in nanoseconds here, so 2 s and 500 ns give 2000000500.
    return static_cast<std::int64_t>(time.tv_sec) * kTimeUnitsPerSecond + time.tv_nsec;
}

FileStatus statusFrom(const struct stat& status) {
    return FileStatus{
        kindOf(status.st_mode),
        static_cast<std::uint64_t>(status.st_size),
        {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
        unitsOf(status.st_mtim),
        unitsOf(status.st_ctim)};
}

}  // namespace

std::int64_t now() {
    struct timespec time {};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return unitsOf(time);
}

// Non-blocking, so that opening a FIFO returns at once; it does nothing to regular files.
FileHandle openForReading(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

OrError<FileHandle> tryOpenForReading(const std::string& path) {
    FileHandle file = openForReading(path);
    if (!file) {
        return lastError();
    }
    return file;
}

void readSoon(const FileHandle& file, std::uint64_t bytes) {
    // Only advice: nothing to report.
    ::posix_fadvise(file.get(), 0, static_cast<off_t>(bytes), POSIX_FADV_WILLNEED);
}

OrError<std::size_t> readSome(const FileHandle& file, char* into, std::size_t size) {
    for (;;) {
        // A read of 0 is returned as the end of the file, and EINTR repeats the same call.
        const ssize_t got = ::read(file.get(), into, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            return lastError();
        }
    }
}

OrError<std::size_t> writeSome(const FileHandle& file, const char* from, std::size_t size) {
    for (;;) {
        // A short write is returned as it is, and the caller writes the rest.
        const ssize_t wrote = ::write(file.get(), from, size);
        if (wrote >= 0) {
            return static_cast<std::size_t>(wrote);
        }
        if (errno != EINTR) {
            return lastError();
        }
    }
}

OrError<FileStatus> statusOf(const FileHandle& file) {
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        return lastError();
    }
    return statusFrom(status);
}

std::optional<FileStatus> statusAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return statusFrom(status);
}

std::optional<FileStatus> versionAt(const std::string& path) {
    return statusAt(path);
}

std::optional<FileStatus> freshVersionAt(const std::string& path) {
#if defined(__linux__) && defined(STATX_BASIC_STATS)
    struct statx status {};
    constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_MTIME | STATX_CTIME;
    // AT_STATX_FORCE_SYNC makes a network or FUSE file system answer from the storage instead of
    // its attribute cache.
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, kWanted, &status) == 0) {
        if ((status.stx_mask & kWanted) != kWanted) {
            return std::nullopt;  // a storage that cannot tell it all: the file is read afresh
        }
        return FileStatus{
            kindOf(status.stx_mode),
            status.stx_size,
            {static_cast<std::uint64_t>(makedev(status.stx_dev_major, status.stx_dev_minor)),
             status.stx_ino},
            unitsOf(status.stx_mtime),
            unitsOf(status.stx_ctime)};
    }
    // Only a missing or forbidden statx falls back to stat; any other failure, such as a missing
    // path, gives no status.
    if (errno != ENOSYS && errno != EPERM) {
        return std::nullopt;
    }
    // A kernel older than the call, or a sandbox that forbids it: a stat, which a cache may
    // answer.
#endif
    return statusAt(path);
}

bool sameFile(const FileHandle& /*file*/, const FileIdentity& known, const FileIdentity& other) {
    // The handle is unused because identities here always carry both device and inode.
    return known == other;
}

std::optional<FileKind> kindAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return kindOf(status.st_mode);
}

unsigned usableCores() {
#ifdef __linux__
    cpu_set_t set;
    // Pid 0 is the calling process, and CPU_COUNT counts the cores its affinity allows; if the
    // call fails, the machine's count is used.
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace file_io
