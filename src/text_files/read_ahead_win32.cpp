#include "text_files/read_ahead_shared.h"

namespace read_ahead_detail {

// Only files read whole are kept, their handles closed at once.
bool holdsFilesOpen() {
    return false;
}

// A Windows folder holds no FIFO, and the open itself refuses a folder: a query first would only
// cost an open of its own.
bool mayOpenAhead(const std::string& /*path*/) {
    return true;
}

// The system cannot be asked to read a file soon, and under Wine the open alone would be the
// server's, one at a time.
void readSoonAt(const std::string& /*path*/, std::uint64_t /*bytes*/) {}

}  // namespace read_ahead_detail
