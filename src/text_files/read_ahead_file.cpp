// The reading of a file ahead of its turn: what may be opened, held and read whole, and the files
// past it that the system is asked to read soon.

#include <algorithm>
#include <utility>

#include "system/open_pacing.h"
#include "text_files/read_ahead.h"
#include "text_files/read_ahead_shared.h"

using namespace file_io;
using read_ahead_detail::holdsFilesOpen;
using read_ahead_detail::mayOpenAhead;
using read_ahead_detail::pacesOpens;

namespace {

// Room past the size the file had when it was opened, so that a file that grew since is still
// read in one call; more than the reader's slack.
constexpr std::size_t kRoomToGrow = 4096;
static_assert(kRoomToGrow > ReadBuffer::kSlack);

}  // namespace

std::optional<AheadFile> ReadAhead::Shared::read(std::size_t index, const std::string& path,
                                                 std::optional<ReadBuffer>& buffer) {
    if (rowsOnly) {
        // Left to the run unopened, unless it is a file made something of here; the query
        // opens nothing, on Windows either.
        const auto version = versionAt(path);
        if (!version || version->kind != FileKind::Regular || !makesOf(version->size)) {
            return std::nullopt;
        }
    } else if (!mayOpenAhead(path)) {
        return std::nullopt;
    }
    // The makers' opens are of storage that answers at once.
    auto opened =
        openSettled(path, !rowsOnly && pacesOpens() ? std::optional(index) : std::nullopt);
    if (!opened) {
        return std::nullopt;
    }
    AheadFile& file = *opened;
    const std::uint64_t size = file.status.size;
    if (makesOf(size)) {
        if (auto made = spareBuffer(maker->mostBytesOf(size))) {
            return makeOf(std::move(file), path, std::move(*made), buffer);
        }
        if (rowsOnly) {
            return std::nullopt;
        }
    }
    if (size > kFileAtMost) {
        if (!holdsFilesOpen()) {
            return std::nullopt;
        }
        // Its first bytes come in while the files before it are converted.
        readSoon(file.handle, std::min(size, kReadSoonAtMost));
        return opened;
    }
    return readWhole(std::move(file), static_cast<std::size_t>(size));
}

void ReadAhead::Shared::askPast(std::size_t index) {
    std::vector<std::string> paths;
    {
        const std::lock_guard lock(mutex);
        const std::size_t end = std::min(count, index + 1 + read_ahead_detail::kAskedAhead);
        for (asked = std::max(asked, index + 1); names && asked < end; ++asked) {
            paths.push_back(folder + (*names)[asked]);
        }
    }
    for (const std::string& path : paths) {
        read_ahead_detail::readSoonAt(path, kReadSoonAtMost);
    }
}

std::optional<AheadFile> ReadAhead::Shared::openSettled(const std::string& path,
                                                        std::optional<std::size_t> pacedAs) {
    const std::int64_t before = now();
    std::optional<OpenPacing::Open> paced;
    if (pacedAs) {
        paced.emplace(OpenPacing::process(), *pacedAs);
        // Its turn may come after the run's end: the open would only hold up the calls behind
        // it, the program's end among them.
        const std::lock_guard lock(mutex);
        if (ended) {
            return std::nullopt;
        }
    }
    AheadFile file{open(path), {}, {}, false, std::nullopt};
    paced.reset();
    if (!file.handle) {
        return std::nullopt;
    }
    const auto status = statusOf(file.handle);
    if (!status || status->kind != FileKind::Regular ||
        std::max(status->modified, status->changed) > before - quietFor) {
        return std::nullopt;  // gone, not a file, or changed too lately for its times to tell
    }
    file.status = *status;
    return file;
}

std::optional<AheadFile> ReadAhead::Shared::readWhole(AheadFile file, std::size_t size) {
    // The read that finds the end needs room of its own; a file that grew since is still read in
    // one call.
    const std::size_t capacity = size + kRoomToGrow;
    if (!reserve(capacity)) {
        return holdsFilesOpen() ? std::optional(std::move(file)) : std::nullopt;
    }
    try {
        file.bytes.data = allocate(capacity);
    } catch (...) {
        release(capacity);
        throw;
    }
    file.bytes.capacity = capacity;
    while (file.bytes.length < capacity) {
        const auto got = readSome(file.handle, file.bytes.data.get() + file.bytes.length,
                                  capacity - file.bytes.length);
        if (!got) {
            release(capacity);
            return std::nullopt;  // told at its turn, by the read that fails then
        }
        if (*got == 0) {
            // All of it: nothing is left to read at its turn, nor a handle to close then. What
            // was read stands whatever the close of a file only read says.
            file.handle.reset();
            file.whole = true;
            return file;
        }
        file.bytes.length += *got;
    }
    if (!holdsFilesOpen()) {
        release(capacity);
        return std::nullopt;  // it grew past the room: read at its turn
    }
    return file;  // the stream reads on from the handle
}
