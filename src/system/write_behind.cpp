#include "system/write_behind.h"

namespace {

// Starts end on a page's end for any page size, so that no page started is written again: a
// page still on its way would hold the next write up, or be passed over by the next start.
constexpr std::uint64_t kWholePages = std::uint64_t{64} * 1024;

}  // namespace

void WriteBehind::wrote(const FileHandle& file, std::uint64_t bytes) {
    written_ += bytes;
    const std::uint64_t end = written_ / kWholePages * kWholePages;
    if (!on_ || end - started_ < kStep) {
        return;
    }
    // A start that fails loses nothing the sync would not report: it only ends the starts.
    on_ = start(file, started_, end - started_);
    started_ = end;
}
