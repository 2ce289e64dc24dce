#include "kept_output.h"

#include "kept_output_system.h"
#include "messages/messages.h"
#include "system/output_file.h"

KeptOutput KeptOutput::before(const std::string& path) {
    KeptOutput output(path);
    const auto status = file_io::statusAt(path);
    const bool missing = nothingAt(path);  // not even a link to nothing yet
    if (!missing && (!status || status->kind != file_io::FileKind::Regular)) {
        return output;  // a device, a FIFO, a folder: the run writes or refuses it
    }
    try {
        // Opened as the run will open it, and closed untouched; a missing one is made, empty,
        // and held for a signal that ends the run to take away again.
        withEndingSignalsDeferred([&] {
            OutputFile probe = OutputFile::open(path);
            const OutputFile::Way way = probe.way();
            const FileIdentity identity = probe.identity();
            if (way == OutputFile::Way::New) {
                // Held while the probe still has it open: the file held is the one made.
                holdMadeOutput(path, identity);
            }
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
        });
    } catch (const Failure&) {
        // The run opens it again, and tells why it cannot.
    }
    return output;
}

std::optional<std::string> KeptOutput::afterRun(bool completed) {
    if (made_) {
        // Taken away while still held, so that its identity cannot be another file's.
        const bool removed = !completed && removedEmptyFile(path_, *made_);
        releaseMadeOutput();
        if (removed) {
            return "nothing was written: " + path_ + " was not made";
        }
        return std::nullopt;
    }
    if (completed) {
        return std::nullopt;
    }
    // Told only where it holds: a rename that was made before a later step failed replaced it.
    if (kept_ && isFileAt(path_, *kept_)) {
        return "nothing was written: " + path_ + " was left as it was";
    }
    return std::nullopt;
}
