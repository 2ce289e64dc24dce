#pragma once

#include <optional>
#include <string>

#include "system/file_io.h"

/// The converter's promise that a run that does not complete leaves the output as it was: the
/// run keeps an output it can replace (UnfinishedRun::KeepOutput); this looks first whether it
/// can, and makes a missing output beforehand, empty, so that the rows reach even a new output
/// only as the run completes, and takes it away again when the run does not, or a signal ends it.
class KeptOutput {
public:
    /// Looks at the output before the run. A regular file that the run could only write in place
    /// (one of several names, a mount, a folder that takes no new file) is refused with the
    /// reason; a device or a FIFO takes the rows as they come; what the run will fail to open is
    /// left for the run to tell.
    static KeptOutput before(const std::string& path);

    /// Why the output cannot be kept, if it cannot.
    const std::optional<std::string>& refusal() const { return refusal_; }
    /// After the run: lets go of the output made for it. When the run did not complete, takes
    /// that output away, if it is still the empty file made, and gives the line that tells what
    /// the output is now, if anything can be told.
    std::optional<std::string> afterRun(bool completed);

private:
    explicit KeptOutput(std::string path) : path_(std::move(path)) {}

    std::string path_;
    std::optional<FileIdentity> kept_;  // an existing output, which the run replaces or keeps
    std::optional<FileIdentity> made_;  // the empty output made for the run
    std::optional<std::string> refusal_;
};
