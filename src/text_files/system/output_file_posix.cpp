#include <cerrno>
#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text_files/system/output_file.h"

using namespace file_io;

namespace {

// Opening never blocks, so that a FIFO without a reader fails at once.
FileHandle openOutput(const std::string& path, int flags) {
    return FileHandle(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666));
}

// Writes block: a slow reader of a FIFO must not make rows fail.
void writeBlocking(const std::string& path, const FileHandle& file) {
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        failOpen(path, false, error, reasonOf(error));
    }
}

// The file a name ends at, the links of its last part followed: a replacement takes its place,
// so that a link stays a link.
std::string targetOf(std::string path) {
    constexpr int kMostLinks = 40;  // as the system follows them
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t size = ::readlink(path.c_str(), link.data(), link.size());
        if (size <= 0) {
            return path;
        }
        link.resize(static_cast<std::size_t>(size));
        if (link.front() != '/') {
            link.insert(0, folderOf(path));
        }
        path = std::move(link);
    }
    return path;
}

// Where the system can link an unnamed file into a folder, the new file has no name until it
// takes the output's place, so that even a crash leaves nothing behind. No handle elsewhere.
FileHandle unnamedFileIn(const std::string& folder) {
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) == 0) {
        return FileHandle(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    }
#endif
    (void)folder;
    return FileHandle();
}

std::string procPathOf(const FileHandle& file) {
    return "/proc/self/fd/" + std::to_string(file.get());
}

// A new file in the folder of `target` that takes its mode and owner, or no handle when the
// folder takes no new file or the file could not be made the same; `name` is its name, if any.
FileHandle newFileBeside(const std::string& target, const struct stat& like, std::string& name) {
    const std::string folder = folderOf(target);
    FileHandle made = unnamedFileIn(folder.empty() ? "." : folder);
    for (int attempt = 0; made.get() < 0 && attempt < 100; ++attempt) {
        // A name that says what it is, should a crash leave it behind.
        const std::string candidate = folder + "." + target.substr(folder.size()) + ".quillet-" +
                                      std::to_string(::getpid()) + "-" + std::to_string(attempt) +
                                      ".part";
        made = FileHandle(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (made.get() >= 0) {
            name = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (made.get() < 0) {
        return made;
    }
    const bool owned = like.st_uid == ::geteuid() && like.st_gid == ::getegid();
    if (::fchmod(made.get(), like.st_mode & 07777) == 0 &&
        (owned || ::fchown(made.get(), like.st_uid, like.st_gid) == 0)) {
        return made;
    }
    made.close();
    if (!name.empty()) {
        ::unlink(name.c_str());
        name.clear();
    }
    return made;
}

}  // namespace

OutputFile OutputFile::open(const std::string& path) {
    FileHandle existing = openOutput(path, 0);
    if (existing.get() < 0 && errno == ENOENT) {
        FileHandle made = openOutput(path, O_CREAT | O_EXCL);
        if (made.get() >= 0) {
            writeBlocking(path, made);
            struct stat status {};
            ::fstat(made.get(), &status);
            return {path,
                    std::move(made),
                    Way::New,
                    {static_cast<std::uint64_t>(status.st_dev),
                     static_cast<std::uint64_t>(status.st_ino)}};
        }
        if (errno == EEXIST) {  // a link to nothing yet, or a file made meanwhile
            existing = openOutput(path, O_CREAT);
        }
    }
    if (existing.get() < 0) {
        const int error = errno;  // before anything asks the system again
        failOpen(path, false, error, reasonOf(error));
    }
    struct stat status {};
    if (::fstat(existing.get(), &status) != 0) {
        const int error = errno;
        failOpen(path, false, error, reasonOf(error));
    }
    const FileIdentity found{static_cast<std::uint64_t>(status.st_dev),
                             static_cast<std::uint64_t>(status.st_ino)};
    if (S_ISREG(status.st_mode) && status.st_nlink == 1) {
        const std::string target = targetOf(path);
        std::string name;
        FileHandle beside = newFileBeside(target, status, name);
        if (beside.get() >= 0) {
            OutputFile replacing(path, std::move(beside), Way::Replacing, found);
            replacing.target_ = target;
            replacing.temporary_ = std::move(name);
            return replacing;
        }
    }
    writeBlocking(path, existing);
    return {path, std::move(existing), Way::InPlace, found};
}

void OutputFile::empty() {
    struct stat status {};
    if (way_ == Way::InPlace && ::fstat(handle_.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::ftruncate(handle_.get(), 0) != 0) {
        const int error = errno;
        failOpen(path_, false, error, reasonOf(error));
    }
}

void OutputFile::commit(std::uint64_t size) {
    struct stat status {};
    if (::fstat(handle_.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > size &&
        ::ftruncate(handle_.get(), static_cast<off_t>(size)) != 0) {
        failWrite(path_, errno);
    }
    if (way_ == Way::Replacing) {
        std::string named = temporary_;
        for (int attempt = 0; named.empty() && attempt < 100; ++attempt) {
            const std::string name = target_ + ".quillet-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(attempt) + ".part";
            if (::linkat(AT_FDCWD, procPathOf(handle_).c_str(), AT_FDCWD, name.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                named = name;
            } else if (errno != EEXIST) {
                failWrite(path_, errno);
            }
        }
        if (::rename(named.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            ::unlink(named.c_str());
            failWrite(path_, error);
        }
        temporary_.clear();
        way_ = Way::New;  // in place now: nothing is left to drop
    }
    errno = 0;
    if (!handle_.close()) {
        failWrite(path_, errno);
    }
}

void OutputFile::abandon() noexcept {
    handle_.close();
    if (way_ == Way::Replacing && !temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
    temporary_.clear();
}
