#include "system/write_behind.h"

#include <fcntl.h>

namespace {

// Starts end on a page's end for any page size, so that no page started is written again: a
// page still on its way would hold the next write up, or be passed over by the next start.
constexpr std::uint64_t kWholePages = 64 * 1024;

}  // namespace

void WriteBehind::wrote(const FileHandle& file, std::uint64_t bytes) {
    written_ += bytes;
    const std::uint64_t end = written_ / kWholePages * kWholePages;
    if (!on_ || end - started_ < kStep) {
        return;
    }
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a start, never a wait: a wait would take a failed write's error from the file, and
    // the sync before the rename, which must see it, would then succeed. A start that fails
    // loses nothing that sync would not report, so it only ends the starts for this file.
    if (::sync_file_range(file.get(), static_cast<off_t>(started_),
                          static_cast<off_t>(end - started_), SYNC_FILE_RANGE_WRITE) != 0) {
        on_ = false;
        return;
    }
    started_ = end;
#else
    (void)file;
    on_ = false;
#endif
}
