#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "messages/messages.h"
#include "system/beside_files_posix.h"
#include "system/file_likeness_posix.h"
#include "system/inode_flags_posix.h"
#include "system/output_file.h"
#include "system/output_file_posix.h"
#include "system/signal_cleanup.h"

using namespace file_io;

namespace {

constexpr int kMostLinks = 40;  // as the system follows them
constexpr int kMostNames = 16;  // random names: a second try is already a surprise

OutputFile::Steps& systemSteps() {
    static OutputFile::Steps steps;  // holds nothing: the system's own calls
    return steps;
}

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Opening never blocks, so that a FIFO without a reader fails at once, and never follows a link:
// what opens is the name in the folder held.
FileHandle openIn(const FileHandle& folder, const std::string& name, int flags) {
    return FileHandle(::openat(folder.get(), name.c_str(),
                               O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | flags, 0666));
}

// A folder by a path from `from` (an absolute one from anywhere), held for the names in it.
FileHandle openFolder(int from, const std::string& folder) {
    return FileHandle(
        ::openat(from, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

std::string lastPartOf(const std::string& path) {
    const std::string name = nameOf(path);
    return name.empty() ? "." : name;  // "folder/" is the folder itself
}

std::optional<std::string> linkIn(const FileHandle& folder, const std::string& name) {
    std::string link(4096, '\0');
    const ssize_t size = ::readlinkat(folder.get(), name.c_str(), link.data(), link.size());
    if (size <= 0 || static_cast<std::size_t>(size) == link.size()) {
        return std::nullopt;
    }
    link.resize(static_cast<std::size_t>(size));
    return link;
}

// The output as its name leads to it, resolved once.
struct Found {
    FileHandle folder;
    std::string name;  // in the folder
    FileHandle file;
    bool made = false;
    int error = 0;  // why no file, when none
};

// Holds the output's folder and follows the links of its last part through the folders they lead
// to, so that a link stays a link. From here on only the folder held and the name in it are used.
Found findOutput(const std::string& path) {
    Found at;
    at.folder = openFolder(AT_FDCWD, folderOf(path));
    at.error = errno;
    at.name = lastPartOf(path);
    for (int hop = 0; at.folder && hop <= kMostLinks; ++hop) {
        at.file = openIn(at.folder, at.name, 0);
        if (!at.file && errno == ENOENT) {
            at.file = openIn(at.folder, at.name, O_CREAT | O_EXCL);
            at.made = static_cast<bool>(at.file);
            if (!at.made && errno == EEXIST) {
                continue;  // a link to nothing yet, or a file made meanwhile: looked at again
            }
        }
        if (at.file || errno != ELOOP) {
            at.error = errno;
            return at;
        }
        // A link the system resolves itself, as /dev/stdout to a pipe: what is not a regular file
        // is written in place, through the link.
        FileHandle through(
            ::openat(at.folder.get(), at.name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        // Where the system will not follow the link (another user's, in a shared folder, under
        // protected_symlinks), neither do we; a link to nothing yet is followed, to be made.
        if (!through && errno != ENOENT) {
            at.error = errno;
            return at;
        }
        struct stat status {};
        if (through && ::fstat(through.get(), &status) == 0 && !S_ISREG(status.st_mode)) {
            at.file = std::move(through);
            return at;
        }
        const auto link = linkIn(at.folder, at.name);
        if (!link) {
            at.error = ELOOP;
            return at;
        }
        FileHandle next = openFolder(at.folder.get(), folderOf(*link));
        at.error = errno;
        at.folder = std::move(next);
        at.name = lastPartOf(*link);
    }
    if (at.folder) {
        at.error = ELOOP;
    }
    return at;
}

// Writes block: a slow reader of a FIFO must not make rows fail.
void writeBlocking(const std::string& path, const FileHandle& file) {
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
        failOpen(path, false, lastError());
    }
}

// A file mounted over the name (a container's bind mount) cannot be renamed over.
bool isMountPoint(const FileHandle& folder, const FileHandle& file, const struct stat& status) {
    struct stat around {};
    if (::fstat(folder.get(), &around) != 0 || around.st_dev != status.st_dev) {
        return true;
    }
    struct statx extended {};
    return ::statx(file.get(), "", AT_EMPTY_PATH, STATX_TYPE, &extended) == 0 &&
           (extended.stx_attributes_mask & extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// The one place new files are named: hidden, short whatever the output's name, not to be
// guessed by someone who would take the name first, and telling the next run whether its maker
// still runs.
std::string temporaryName() {
    return beside_files::newName(::getpid());
}

// Where the system can link an unnamed file into a folder, the new file has no name until it is
// about to take the output's place, so that even a crash during the run leaves nothing behind.
FileHandle unnamedFileIn(const FileHandle& folder, OutputFile::Steps& steps) {
#ifdef O_TMPFILE
    if (steps.unnamedFiles() && ::access("/proc/self/fd", X_OK) == 0) {
        return FileHandle(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    }
#endif
    (void)folder;
    (void)steps;
    return FileHandle();
}

// A new file in the folder that has everything the old one has, or no handle when the folder
// takes no new file or the file cannot be made the same; `name` is its name, if it has one.
FileHandle newFileBeside(const FileHandle& folder, const FileHandle& old, const struct stat& like,
                         OutputFile::Steps& steps, std::string& name) {
    FileHandle made = unnamedFileIn(folder, steps);
    for (int attempt = 0; !made && attempt < kMostNames; ++attempt) {
        const std::string candidate = temporaryName();
        const signal_cleanup::Deferred deferred;  // until the name is held
        made = FileHandle(::openat(folder.get(), candidate.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (made) {
            name = candidate;
            signal_cleanup::hold(folder.get(), name);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (made && !makeLike(made, old, like)) {
        made.reset();
        if (!name.empty()) {
            signal_cleanup::release(folder.get());
            ::unlinkat(folder.get(), name.c_str(), 0);
            name.clear();
        }
    }
    return made;
}

// Names the unnamed new file in the folder, for the rename to move: nothing links a file over
// another. The name, or why it has none.
OrError<std::string> nameInFolder(const FileHandle& folder, const FileHandle& file) {
    const std::string open = "/proc/self/fd/" + std::to_string(file.get());
    for (int attempt = 0; attempt < kMostNames; ++attempt) {
        std::string name = temporaryName();
        const signal_cleanup::Deferred deferred;  // until the name is held
        if (::linkat(AT_FDCWD, open.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            signal_cleanup::hold(folder.get(), name);
            return name;
        }
        if (errno != EEXIST) {
            return lastError();
        }
    }
    return errorOf(EEXIST);
}

// On disk, named and closed cleanly before it counts: nothing, or the error of the step that
// failed, which keeps the old output as it was. The owner, mode and attributes it was given go
// to disk with its rows: fdatasync, which may leave them behind, was no faster on
// generation_bench's replacing runs (bench/FIGURES.md).
std::optional<SystemError> readyToRename(FileHandle& file, const FileHandle& folder,
                                         std::string& name, OutputFile::Steps& steps) {
    if (::fsync(file.get()) != 0 && errno != EINVAL) {
        return lastError();
    }
    if (name.empty()) {
        const auto named = nameInFolder(folder, file);
        if (!named) {
            return named.error();
        }
        name = *named;
    }
    return steps.close(file);
}

enum class AtName { Output, Nothing, Another };

// What the output's name leads to as the rows are about to take its place.
AtName whatIsAt(const FileHandle& folder, const std::string& name, const FileIdentity& file) {
    struct stat status {};
    if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? AtName::Nothing : AtName::Another;
    }
    return identityOf(status) == file ? AtName::Output : AtName::Another;
}

// The new file to a name that was free when looked at, and only while it is: 0, EEXIST when
// another file came to it meanwhile, or the reason it failed.
int moveToFreeName(const FileHandle& folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder.get(), from.c_str(), folder.get(), to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
    // Where the file system takes no such rename (NFS, CIFS), a link too is made only at a free
    // name.
    if (::linkat(folder.get(), from.c_str(), folder.get(), to.c_str(), 0) != 0) {
        return errno;
    }
    // The rows are at the output's name now: a new file's name that will not go is left, not
    // told as a failure the user would take for lost rows.
    ::unlinkat(folder.get(), from.c_str(), 0);
    return 0;
}

// The new file to the output's name: 0, EEXIST when another file has taken the name, or the
// reason it failed.
int moveToOutputName(const FileHandle& folder, const std::string& from, const std::string& to,
                     const FileIdentity& output) {
    switch (whatIsAt(folder, to, output)) {
        case AtName::Output:
            return ::renameat(folder.get(), from.c_str(), folder.get(), to.c_str()) == 0 ? 0
                                                                                         : errno;
        case AtName::Nothing:  // removed during the run: nothing is replaced
            return moveToFreeName(folder, from, to);
        case AtName::Another:
            break;
    }
    return EEXIST;
}

// The rename on disk too, so that a power loss leaves the old rows or the new, never an empty
// file. Nothing, or why it failed; a folder that cannot be read for it is not synced.
std::optional<SystemError> syncFolder(const FileHandle& folder) {
    const FileHandle readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable && ::fsync(readable.get()) != 0 && errno != EINVAL) {
        return lastError();
    }
    return std::nullopt;
}

}  // namespace

OutputFile OutputFile::open(const std::string& path) {
    return open(path, systemSteps());
}

OutputFile OutputFile::open(const std::string& path, Steps& steps) {
    Found at = findOutput(path);
    if (!at.file) {
        failOpen(path, false, errorOf(at.error));
    }
    struct stat status {};
    if (::fstat(at.file.get(), &status) != 0) {
        failOpen(path, false, lastError());
    }
    if (S_ISREG(status.st_mode)) {
        beside_files::removeLeftovers(at.folder.get());
    }
    if (at.made) {
        writeBlocking(path, at.file);
        return {path, std::move(at.file), Way::New, identityOf(status)};
    }
    // Only a file is asked: what a device makes of the question is the device's.
    if (S_ISREG(status.st_mode) && inode_flags::forbidsChange(at.file)) {
        failOpen(path, false, errorOf(EPERM));
    }
    if (S_ISREG(status.st_mode) && status.st_nlink == 1 &&
        !isMountPoint(at.folder, at.file, status) && inode_flags::folderLetsGo(at.folder)) {
        std::string name;
        FileHandle beside = newFileBeside(at.folder, at.file, status, steps, name);
        if (beside) {
            OutputFile replacing(path, std::move(beside), Way::Replacing, identityOf(status));
            replacing.target_ = std::move(at.name);
            replacing.temporary_ = std::move(name);
            replacing.folder_ = std::move(at.folder);
            replacing.replaced_ = std::move(at.file);
            replacing.steps_ = &steps;
            return replacing;
        }
    }
    writeBlocking(path, at.file);
    return {path, std::move(at.file), Way::InPlace, identityOf(status)};
}

void OutputFile::emptyInPlace() {
    struct stat status {};
    if (way_ == Way::InPlace && ::fstat(handle_.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::ftruncate(handle_.get(), 0) != 0) {
        failOpen(path_, false, lastError());
    }
}

void OutputFile::commit(std::uint64_t size) {
    struct stat status {};
    if (::fstat(handle_.get(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > size &&
        ::ftruncate(handle_.get(), static_cast<off_t>(size)) != 0) {
        failWrite(path_, lastError());
    }
    if (way_ != Way::Replacing) {
        if (const auto error = handle_.close()) {
            failWrite(path_, *error);
        }
        return;
    }
    if (const int error = giveBackAfterWrites(handle_, replaced_)) {
        abandon();
        failWrite(path_, errorOf(error));
    }
    if (const auto error = readyToRename(handle_, folder_, temporary_, *steps_)) {
        abandon();
        failWrite(path_, *error);
    }
    steps_->beforeRename();
    if (const int error = moveToOutputName(folder_, temporary_, target_, identity_)) {
        abandon();
        if (error == EEXIST) {
            throw Failure(failure_number::kPathFileAccess,
                          "Cannot write output file " + path_ +
                              ": another file took its name during the run, and was left as it is");
        }
        failWrite(path_, errorOf(error));
    }
    signal_cleanup::release(folder_.get());
    temporary_.clear();
    way_ = Way::New;  // in place now: nothing is left to drop
    replaced_.reset();
    if (const auto error = syncFolder(folder_)) {
        failWrite(path_, *error);
    }
}

void OutputFile::abandon() noexcept {
    handle_.reset();
    if (way_ == Way::Replacing && !temporary_.empty()) {
        signal_cleanup::release(folder_.get());
        ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    }
    temporary_.clear();
}
