// What is made ahead of larger files: the maker's buffers, kept from file to file under the
// read-ahead's allowance, and the maker's call on a worker.

#include <algorithm>
#include <utility>

#include "text_files/read_ahead.h"
#include "text_files/read_ahead_shared.h"

namespace {

// A worker reads the files it makes something of this much at a time, into a buffer of its own
// kept from file to file: fewer page faults than reading ReadBuffer::kSize at once
// (bench/compare's (s), bench/FIGURES.md).
constexpr std::size_t kMakerReadChunk = std::size_t{32} << 10;

}  // namespace

std::optional<AheadFile> ReadAhead::Shared::makeOf(AheadFile file, const std::string& path,
                                                   ByteBuffer made,
                                                   std::optional<ReadBuffer>& buffer) {
    AheadFile whole{FileHandle(), file.status, {}, true, std::nullopt};
    bool plain = false;
    try {
        if (!buffer) {
            buffer.emplace(kMakerReadChunk);
        }
        // Closed as it is left: no handle is held past the read.
        auto stream = FileSystemObject().OpenTextFile(path, *buffer, std::move(file));
        plain = stream && maker->make(*stream, made);
    } catch (...) {
        // A read that failed, or memory that ran out, is met again, and told, at its turn.
    }
    if (!plain) {
        recycle(std::move(made));
        return std::nullopt;
    }
    whole.made = std::move(made);
    return whole;
}

std::optional<ByteBuffer> ReadAhead::Shared::spareBuffer(std::size_t size) {
    std::optional<ByteBuffer> buffer;
    std::size_t more = size;
    {
        const std::lock_guard lock(mutex);
        if (!spare.empty()) {
            buffer.emplace(std::move(spare.back()));
            spare.pop_back();
            more = size - std::min(size, buffer->capacity());
        }
        if (held + more > kHeldAtMost) {
            if (buffer) {
                spare.push_back(std::move(*buffer));
            }
            return std::nullopt;
        }
        held += more;
    }
    try {
        if (buffer) {
            buffer->reserve(size);
        } else {
            buffer.emplace(size);
        }
    } catch (...) {
        const std::lock_guard lock(mutex);
        held -= more;
        if (buffer) {
            spare.push_back(std::move(*buffer));
        }
        return std::nullopt;
    }
    return buffer;
}

void ReadAhead::Shared::recycle(ByteBuffer made) {
    made.clear();
    const std::lock_guard lock(mutex);
    if (!ended) {
        spare.push_back(std::move(made));
    }
}
