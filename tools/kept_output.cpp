#include "kept_output.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "messages/messages.h"
#include "system/output_file.h"

namespace {

bool nothingAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

KeptOutput KeptOutput::before(const std::string& path) {
    KeptOutput output(path);
    const auto status = file_io::statusAt(path);
    const bool missing = nothingAt(path);  // not even a link to nothing yet
    if (!missing && (!status || status->kind != file_io::FileKind::Regular)) {
        return output;  // a device, a FIFO, a folder: the run writes or refuses it
    }
    try {
        // Opened as the run will open it, and closed untouched; a missing one is made, empty.
        OutputFile probe = OutputFile::open(path);
        const OutputFile::Way way = probe.way();
        const FileIdentity identity = probe.identity();
        probe.abandon();
        if (way == OutputFile::Way::New) {
            output.made_ = identity;
        } else if (way == OutputFile::Way::Replacing) {
            output.kept_ = identity;
        } else {
            output.refusal_ =
                path +
                " cannot be replaced, only written in place (a file of several names, "
                "a mount, or a folder where no new file can be made), so a run that did "
                "not complete would leave it changed; give --partial to write it so";
        }
    } catch (const Failure&) {
        // The run opens it again, and tells why it cannot.
    }
    return output;
}

std::optional<std::string> KeptOutput::afterUnfinishedRun() {
    if (made_) {
        // Only the file made, still empty, is taken away: never what another put there since.
        struct stat status {};
        const bool same = ::lstat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                          status.st_size == 0 &&
                          FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                       static_cast<std::uint64_t>(status.st_ino)} == *made_;
        if (same && ::unlink(path_.c_str()) == 0) {
            return "nothing was written: " + path_ + " was not made";
        }
        return std::nullopt;
    }
    // Told only where it holds: a rename that was made before a later step failed replaced it.
    const auto now = file_io::statusAt(path_);
    if (kept_ && now && now->identity == *kept_) {
        return "nothing was written: " + path_ + " was left as it was";
    }
    return std::nullopt;
}
