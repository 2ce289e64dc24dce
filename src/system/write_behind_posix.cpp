#include "system/write_behind.h"

#include <fcntl.h>

// Only a start, never a wait: a wait would take a failed write's error from the file, and the
// sync before the rename, which must see it, would then succeed.
bool WriteBehind::start(const FileHandle& file, std::uint64_t from, std::uint64_t size) {
#ifdef SYNC_FILE_RANGE_WRITE
    return ::sync_file_range(file.get(), static_cast<off_t>(from), static_cast<off_t>(size),
                             SYNC_FILE_RANGE_WRITE) == 0;
#else
    (void)file;
    (void)from;
    (void)size;
    return false;
#endif
}
