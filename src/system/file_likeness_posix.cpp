#include "system/file_likeness_posix.h"

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "system/inode_flags_posix.h"

namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kCapability = "security.capability";

// A file's extended attributes' names, each ending in NUL; nothing when they cannot be listed.
std::optional<std::string> attributesOf(const FileHandle& file) {
    for (;;) {
        const ssize_t size = ::flistxattr(file.get(), nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
        }
        std::string names(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(file.get(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) {  // grown meanwhile: asked again
            return std::nullopt;
        }
    }
}

bool copyAttribute(const FileHandle& from, const FileHandle& to, const char* name) {
    for (;;) {
        const ssize_t size = ::fgetxattr(from.get(), name, nullptr, 0);
        if (size < 0) {
            return false;
        }
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(from.get(), name, value.data(), value.size());
        if (got >= 0) {
            return ::fsetxattr(to.get(), name, value.data(), static_cast<std::size_t>(got), 0) == 0;
        }
        if (errno != ERANGE) {
            return false;
        }
    }
}

bool lists(const std::string& names, std::string_view name) {
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        if (std::string_view(names.c_str() + at) == name) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool makeLike(const FileHandle& made, const FileHandle& old, const struct stat& like) {
    struct stat now {};
    // In a setgid folder a new file takes the folder's group: its own are what is compared.
    if (::fstat(made.get(), &now) != 0 ||
        ((now.st_uid != like.st_uid || now.st_gid != like.st_gid) &&
         ::fchown(made.get(), like.st_uid, like.st_gid) != 0)) {
        return false;
    }
    const auto had = attributesOf(old);
    const auto given = attributesOf(made);
    if (!had || !given) {
        return false;
    }
    for (std::size_t at = 0; at < had->size(); at = had->find('\0', at) + 1) {
        if (!copyAttribute(old, made, had->c_str() + at)) {
            return false;
        }
    }
    // A folder's default ACL, given to every new file in it: not what the old file let anyone do.
    if (lists(*given, kAccessAcl) && !lists(*had, kAccessAcl) &&
        ::fremovexattr(made.get(), kAccessAcl) != 0) {
        return false;
    }
    if (!inode_flags::giveFlags(made, old)) {
        return false;
    }
    // Last: the fchown and an ACL clear the setuid and setgid bits, and the system drops those it
    // does not let us set without a word.
    if (::fchmod(made.get(), like.st_mode & 07777) != 0 || ::fstat(made.get(), &now) != 0) {
        return false;
    }
    return now.st_uid == like.st_uid && now.st_gid == like.st_gid &&
           (now.st_mode & 07777) == (like.st_mode & 07777);
}

int giveBackAfterWrites(const FileHandle& made, const FileHandle& old) {
    if (::fgetxattr(old.get(), kCapability, nullptr, 0) >= 0) {
        if (!copyAttribute(old, made, kCapability)) {
            return errno != 0 ? errno : EIO;
        }
    } else if (errno != ENODATA && errno != ENOTSUP) {
        return errno;
    }
    struct stat like {};
    struct stat now {};
    if (::fstat(old.get(), &like) != 0 || ::fchmod(made.get(), like.st_mode & 07777) != 0 ||
        ::fstat(made.get(), &now) != 0) {
        return errno;
    }
    // The bits the system drops without a word: the new file would not be what the old was.
    return (now.st_mode & 07777) == (like.st_mode & 07777) ? 0 : EPERM;
}
