#include "system/inode_flags_posix.h"

#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

namespace {

// What chattr sets on a file, less append-only and immutable, which no run gets past; the
// others (extents, inline data, encryption, verity) are the file system's own.
constexpr int kGiven = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL |
                       FS_NOATIME_FL | FS_NOCOMP_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL |
                       FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL;
constexpr int kForbidding = FS_APPEND_FL | FS_IMMUTABLE_FL;

// The flags, or nothing where the file system keeps none (or will not tell them).
std::optional<int> flagsOf(int file) {
    int flags = 0;
    if (::ioctl(file, FS_IOC_GETFLAGS, &flags) != 0) {
        return std::nullopt;
    }
    return flags;
}

}  // namespace

namespace inode_flags {

bool forbidsChange(const FileHandle& file) {
    const auto flags = flagsOf(file.get());
    return flags && (*flags & kForbidding) != 0;
}

bool folderLetsGo(const FileHandle& folder) {
    // The folder is held by its path alone, which takes no ioctl.
    const FileHandle readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto flags = readable.get() >= 0 ? flagsOf(readable.get()) : std::nullopt;
    return !flags || (*flags & kForbidding) == 0;
}

bool giveFlags(const FileHandle& made, const FileHandle& old) {
    const auto had = flagsOf(old.get());
    const int wanted = had ? *had & kGiven : 0;
    const auto has = flagsOf(made.get());
    if (!has) {
        return wanted == 0;
    }
    if ((*has & kGiven) == wanted) {
        return true;
    }
    int flags = (*has & ~kGiven) | wanted;
    const auto now =
        ::ioctl(made.get(), FS_IOC_SETFLAGS, &flags) == 0 ? flagsOf(made.get()) : std::nullopt;
    return now && (*now & kGiven) == wanted;
}

}  // namespace inode_flags
