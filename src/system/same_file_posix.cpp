#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/same_file.h"

namespace {

// A folder's listing, from fdopendir; its descriptor goes with it.
struct ListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, ListingCloser>;

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

void SameFileMatcher::findTarget(const std::string& path, const std::string& outputFolder,
                                 const std::string& inputFolder) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return;
    }
    target_ = identityOf(status);
    if (!folderPath_.empty()) {
        folder_ = FileHandle(::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder_) {
            target_.reset();  // a folder that cannot be reached reaches no file either
            return;
        }
    }
    // The one name of a file with one link, itself no link, in another folder than the inputs:
    // then only an input that is a link can reach it.
    struct stat own {};
    struct stat outputStatus {};
    struct stat inputStatus {};
    onlyLinksReach_ = status.st_nlink == 1 && ::lstat(path.c_str(), &own) == 0 &&
                      S_ISREG(own.st_mode) && ::stat(outputFolder.c_str(), &outputStatus) == 0 &&
                      ::stat(inputFolder.c_str(), &inputStatus) == 0 &&
                      identityOf(outputStatus) != identityOf(inputStatus);
}

std::optional<FileIdentity> SameFileMatcher::lookUp(const std::string& name) const {
    lookup_.assign(namePrefix_).append(name);
    const char* lookup = lookup_.c_str();
    if (folder_) {
        while (*lookup == '/') {
            ++lookup;  // "a/" + "/b" is a//b, below the folder; never the root's b
        }
    }
    struct stat status {};
    if (::fstatat(folder_ ? folder_.get() : AT_FDCWD, *lookup != '\0' ? lookup : ".", &status, 0) !=
        0) {
        return std::nullopt;
    }
    return identityOf(status);
}

bool SameFileMatcher::listFolder(const EachEntry& each) const {
    FileHandle opened(
        ::openat(folder_ ? folder_.get() : AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened) {
        return false;
    }
    const FolderListing listing(::fdopendir(opened.get()));
    if (!listing) {
        return false;
    }
    (void)opened.release();  // the listing's now
    // readdir tells an error only by errno, and the end by none.
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        // readdir's numbers are not always stat's (overlays, mounts): none is offered.
        each(std::string_view(entry->d_name), entry->d_type == DT_REG, std::nullopt);
    }
    return errno == 0;
}
