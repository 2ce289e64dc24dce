/*
 * Moves and ends an OutputFile: a move takes over the handle, held folder and output, and leaves
 * the source no new file's name, so its abandon() unlinks nothing.
 */
#include "system/output_file.h"

#include <utility>

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::move(other.handle_)),
      way_(other.way_),
      identity_(other.identity_),
      target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      folder_(std::move(other.folder_)),
      replaced_(std::move(other.replaced_)),
      steps_(other.steps_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // This file's own unfinished replacement is dropped first, before its fields are
        // overwritten.
        abandon();
        path_ = std::move(other.path_);
        handle_ = std::move(other.handle_);
        way_ = other.way_;
        identity_ = other.identity_;
        target_ = std::move(other.target_);
        // Emptied in the source, whose abandon() would otherwise unlink the file now held here.
        temporary_ = std::exchange(other.temporary_, {});
        folder_ = std::move(other.folder_);
        replaced_ = std::move(other.replaced_);
        steps_ = other.steps_;
    }
    return *this;
}

OutputFile::~OutputFile() {
    abandon();
}
