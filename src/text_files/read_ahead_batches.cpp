// The rows of smaller files made ahead in batches: a worker claims a run of consecutive files and
// makes their rows one after the other into one buffer, so that no file is handed over alone
// (bench/compare's (a) and (t)); the run takes each file's row at its turn.

#include <algorithm>
#include <utility>

#include "text_files/read_ahead.h"
#include "text_files/read_ahead_shared.h"

using namespace file_io;
using read_ahead_detail::kBatchBytes;
using read_ahead_detail::kBatchWorkers;

namespace {

// What a batch's rows are kept in, at the least: a batch of typical files fits in one.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
// As for the larger files made ahead (made_ahead.cpp): a worker's read buffer of its own.
constexpr std::size_t kBatchReadChunk = std::size_t{32} << 10;

}  // namespace

void ReadAhead::startBatches() {
    Shared& shared = *shared_;
    // Under the lock until every worker is made, as the other workers are.
    const std::lock_guard lock(shared.mutex);
    const std::size_t left = shared.count - std::min(shared.count, shared.turn);
    const unsigned cores = usableCores();
    // On a single core what the workers make would only take the run's core.
    if (shared.batchWorkers > 0 || !shared.maker || shared.rowsFrom == kNoRows ||
        shared.batchFiles == 0 || cores < 2 || left < shared.batchFiles) {
        return;
    }
    const std::size_t workers = std::min<std::size_t>(kBatchWorkers, cores - 1);
    shared.batchNext = std::max(shared.batchNext, shared.turn);
    shared.batchesAhead = 2 * workers;  // one being made and one made, for each
    shared.batchWorkers = Shared::startDetached(shared_, workers, &Shared::makeBatches);
}

void ReadAhead::Shared::makeBatches() {
    std::optional<ReadBuffer> buffer;
    std::optional<ByteBuffer> made;
    while (auto batch = claimBatch()) {
        for (std::size_t k = 0; k < batch->files.size() && !batch->passed; ++k) {
            bool plain = false;
            try {
                if (!buffer) {
                    buffer.emplace(kBatchReadChunk);
                    made.emplace(kChunkBytes);
                }
                plain = makeInBatch(*batch, k, *made, *buffer);
            } catch (...) {
                // A read that failed, or memory that ran out, is met again, and told, at its turn.
            }
            batch->files[k].plain = plain;
            batch->done.store(k + 1, std::memory_order_release);
        }
        if (buffer && buffer->grown()) {
            buffer.reset();  // a long line's room, uncounted, is not kept for the files after
            made.reset();
        }
        settleBatch(*batch);
    }
}

std::shared_ptr<ReadAhead::Batch> ReadAhead::Shared::claimBatch() {
    std::unique_lock lock(mutex);
    batchTurned.wait(lock, [this] { return ended || batchClaimable(); });
    if (ended) {
        return nullptr;
    }
    auto batch = std::make_shared<Batch>();
    batch->first = batchNext;
    const std::size_t files = std::min(nextBatchFiles(), count - batchNext);
    // Built under the lock: the names are the run's, and only while it lasts.
    batch->paths.reserve(files);
    for (std::size_t i = batchNext; i < batchNext + files; ++i) {
        batch->paths.push_back(folder + (*names)[i]);
    }
    batch->files.resize(files);
    batch->claimed = std::chrono::steady_clock::now();
    batchNext += files;
    batches.push_back(batch);
    return batch;
}

std::size_t ReadAhead::Shared::nextBatchFiles() const {
    if (filesSeen == 0 || bytesSeen == 0) {
        return batchFiles;
    }
    const std::uint64_t fit = kBatchBytes * filesSeen / bytesSeen;
    return static_cast<std::size_t>(std::clamp<std::uint64_t>(fit, 1, batchFiles));
}

bool ReadAhead::Shared::makeInBatch(Batch& batch, std::size_t k, ByteBuffer& made,
                                    ReadBuffer& buffer) {
    const std::string& path = batch.paths[k];
    // The query opens nothing, on Windows either: what is not a regular file is never opened
    // here, nor a file the larger files' workers make.
    const auto version = versionAt(path);
    if (!version || version->kind != FileKind::Regular || !batchesOf(version->size)) {
        return false;
    }
    auto file = openSettled(path);
    if (!file || !batchesOf(file->status.size)) {
        return false;
    }
    Batch::File& entry = batch.files[k];
    entry.status = file->status;
    made.clear();
    made.reserve(maker->mostBytesOf(entry.status.size));
    {
        // Closed as it is left: no handle is held past the read.
        auto stream = FileSystemObject().OpenTextFile(path, buffer, std::move(*file));
        if (!stream || !maker->make(*stream, made)) {
            return false;
        }
    }
    return keep(batch, entry, made.built());
}

bool ReadAhead::Shared::keep(Batch& batch, Batch::File& file, std::string_view made) {
    // A chunk never grows: the run may be reading the rows before this one.
    if (batch.chunks.empty() || batch.chunks.back().room() < made.size()) {
        auto chunk = spareBuffer(std::max(kChunkBytes, made.size()));
        if (!chunk) {
            return false;
        }
        batch.chunks.push_back(std::move(*chunk));
    }
    ByteBuffer& chunk = batch.chunks.back();
    file.made = chunk.next();
    file.length = made.size();
    chunk.append(made);
    return true;
}

void ReadAhead::Shared::settleBatch(Batch& batch) {
    {
        const std::lock_guard lock(mutex);
        batch.working = false;
        for (std::size_t k = 0; k < batch.done; ++k) {
            if (batch.files[k].plain) {
                bytesSeen += batch.files[k].status.size;
                ++filesSeen;
            }
        }
        if (batch.dropped) {
            recycleChunks(batch);
        }
    }
    settled.notify_all();
}

std::shared_ptr<ReadAhead::Batch> ReadAhead::Shared::batchAt(std::size_t index) {
    std::shared_ptr<Batch> found;
    {
        const std::lock_guard lock(mutex);
        while (!batches.empty() &&
               batches.front()->first + batches.front()->files.size() <= index) {
            Batch& gone = *batches.front();
            gone.dropped = true;
            if (!gone.working) {
                recycleChunks(gone);
            }
            batches.pop_front();
        }
        if (!batches.empty() && batches.front()->first <= index) {
            found = batches.front();
        } else {
            batchNext = std::max(batchNext, index + 1);  // the run makes this one itself
        }
    }
    batchTurned.notify_all();
    return found;
}

void ReadAhead::Shared::recycleChunks(Batch& batch) {
    for (ByteBuffer& chunk : batch.chunks) {
        chunk.clear();
        if (!ended) {
            spare.push_back(std::move(chunk));
        }
    }
    batch.chunks.clear();
}
