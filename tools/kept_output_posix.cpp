#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "kept_output_system.h"

bool nothingAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

bool isFileAt(const std::string& path, const FileIdentity& identity) {
    const auto now = file_io::statusAt(path);
    return now && now->identity == identity;
}

bool removedEmptyFile(const std::string& path, const FileIdentity& identity) {
    struct stat status {};
    const bool same = ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                      status.st_size == 0 &&
                      FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                   static_cast<std::uint64_t>(status.st_ino)} == identity;
    return same && ::unlink(path.c_str()) == 0;
}
