#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kept_output_system.h"
#include "system/signal_cleanup.h"

namespace {

// The made output's folder, open for the signal handler while the output is held, and the
// output itself: while any descriptor of it is open its number cannot go to a file another
// makes at its name, which the checks by identity would take for it.
FileHandle heldFolder;
FileHandle heldMade;

}  // namespace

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

void withEndingSignalsDeferred(const std::function<void()>& work) {
    const signal_cleanup::Deferred deferred;
    work();
}

void holdMadeOutput(const std::string& path, const FileIdentity& identity) {
    releaseMadeOutput();
    const std::string folder = folderOf(path);
    const std::string name = nameOf(path);
    if (name.empty() || name == "." || name == "..") {
        return;
    }
    heldMade = FileHandle(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const auto held = file_io::statusOf(heldMade);
    if (!held || held->identity != identity) {
        heldMade.reset();
        return;  // no longer the file made: nothing is taken away
    }
    heldFolder =
        FileHandle(::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (heldFolder) {
        signal_cleanup::holdMade(heldFolder.get(), name, identity);
    }
}

void releaseMadeOutput() {
    signal_cleanup::releaseMade();
    heldFolder.reset();
    heldMade.reset();
}
