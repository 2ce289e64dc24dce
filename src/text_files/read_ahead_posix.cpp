#include <algorithm>

#include "text_files/read_ahead_shared.h"

namespace read_ahead_detail {

// A file held open keeps no other program from renaming over it or deleting it here.
bool holdsFilesOpen() {
    return true;
}

// What is not a regular file is never opened here: a FIFO's writer would see a reader come and
// go.
bool mayOpenAhead(const std::string& path) {
    return file_io::kindAt(path) == file_io::FileKind::Regular;
}

void readSoonAt(const std::string& path, std::uint64_t bytes) {
    if (!mayOpenAhead(path)) {
        return;
    }
    const FileHandle file = file_io::openForReading(path);
    if (!file) {
        return;
    }
    if (const auto status = file_io::statusOf(file);
        status && status->kind == file_io::FileKind::Regular) {
        file_io::readSoon(file, std::min(status->size, bytes));
    }
}

// Each open is the kernel's, in the thread that asks: none waits behind another's.
bool pacesOpens() {
    return false;
}

bool opensMadeInTurn() {
    return false;
}

}  // namespace read_ahead_detail
