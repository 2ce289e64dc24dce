#include "system/write_behind.h"

// Windows has no start of a range's write: FlushFileBuffers waits for the whole file, and a file
// written through waits at every write. The flush before the rename does it all.
bool WriteBehind::start(const FileHandle& /*file*/, std::uint64_t /*from*/,
                        std::uint64_t /*size*/) {
    return false;
}
