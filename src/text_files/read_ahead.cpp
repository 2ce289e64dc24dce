// The workers and their queue: which file each reads, where it leaves it, and how the run takes
// it at its turn.

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

#include "system/open_pacing.h"
#include "text_files/read_ahead.h"
#include "text_files/read_ahead_shared.h"

using namespace file_io;

namespace {

// The workers still running, of every read-ahead. Never destroyed: a worker left behind in an
// open may return while the process ends.
struct Running {
    std::mutex mutex;
    std::condition_variable returned;  // a worker returned
    std::size_t count = 0;
};

Running& running() {
    static auto* const kRunning = new Running;
    return *kRunning;
}

// Whether a file is still as it was: a rewrite in place keeps its identity and may keep its size,
// never its change time. Where the query gives no identity, a file renamed over the path shows
// the rename in its change time.
bool sameVersion(const FileStatus& now, const FileStatus& then) {
    return now.kind == FileKind::Regular &&
           (!kVersionHasIdentity || now.identity == then.identity) && now.size == then.size &&
           now.modified == then.modified && now.changed == then.changed;
}

// Whether the path still leads to the file as it was read, claimed for reading at `claimed`.
bool stillAsRead(const std::string& path, const FileStatus& then,
                 std::chrono::steady_clock::time_point claimed) {
    // Whatever happened to the path since, the run sees it as it is now; a share's cache of its
    // attributes may still hold them as they were when it was read.
    const bool readLongAgo =
        std::chrono::steady_clock::now() - claimed > ReadAhead::kFreshLookAfter;
    const auto now = readLongAgo ? freshVersionAt(path) : versionAt(path);
    return now && sameVersion(*now, then);
}

void workerReturned() {
    Running& all = running();
    const std::lock_guard lock(all.mutex);
    --all.count;
    all.returned.notify_all();
}

}  // namespace

std::size_t ReadAhead::Shared::startDetached(const std::shared_ptr<Shared>& shared,
                                             std::size_t count, void (Shared::*body)()) {
    std::size_t started = 0;
    for (; started < count; ++started) {
        {
            const std::lock_guard lock(running().mutex);
            ++running().count;
        }
        try {
            // Detached: the run's end never joins a worker that waits on a share gone away.
            std::thread([owner = shared, body]() mutable {
                ((*owner).*body)();
                owner.reset();  // the last files it read close before it counts as gone
                workerReturned();
            }).detach();
        } catch (const std::system_error&) {
            // No more threads for this process: the run goes on with those that started, or
            // alone.
            workerReturned();
            break;
        }
    }
    return started;
}

ReadAhead::Shared::Shared(const std::vector<std::string>& names, std::string folder,
                          const Settings& settings, std::shared_ptr<const AheadMaker> maker)
    : names(&names),
      count(names.size()),
      folder(std::move(folder)),
      open(settings.open ? settings.open : Open(openForReading)),
      quietFor(settings.settled.count() * kTimeUnitsPerSecond / 1000),
      maker(std::move(maker)),
      // On a single core what the workers make would only take the run's core, and be made
      // again by the run at its turn.
      rowsFrom(usableCores() >= 2 ? settings.rowsFrom : kNoRows),
      slots(names.size() > 1 ? settings.filesAhead : 0),
      batchFiles(settings.batchFiles) {
    // Never more buffers than files at once: one a slot and the run's.
    spare.reserve(slots.size() + 1);
}

ReadAhead::ReadAhead(const std::vector<std::string>& names, std::string folder,
                     const Settings& settings, std::shared_ptr<const AheadMaker> maker)
    : shared_(std::make_shared<Shared>(names, std::move(folder), settings, std::move(maker))) {
    if (settings.start == Start::Now) {
        startWorkers();
    } else if (settings.start == Start::InBatches) {
        startBatches();
    }
}

void ReadAhead::startWorkers() {
    started_ = true;
    Shared& shared = *shared_;
    if (!shared.rowsOnly) {
        restartPacing();
    }
    // Every worker is made before any may claim a file: where the system makes the opens one at
    // a time (Wine's server), the making of the next worker would wait behind the first ones'
    // opens, and the run with it.
    const std::lock_guard lock(shared.mutex);
    // The files past the run's own: from the first one's turn, or from where the run is now.
    const std::size_t left = shared.count - std::max<std::size_t>(shared.next, 1);
    const std::size_t workers = std::min(
        {shared.rowsOnly ? read_ahead_detail::kMakerWorkers : kWorkers, shared.slots.size(), left});
    shared.workers += Shared::startDetached(shared_, workers, &Shared::work);
}

void ReadAhead::openedAtTurn(std::chrono::steady_clock::duration took, std::uint64_t size) {
    Shared& shared = *shared_;
    if ((started_ && !shared.rowsOnly) || shared.slots.empty()) {
        return;
    }
    if (shared.makesOf(size)) {
        // Its first read is long however quickly the storage answers, and such files are made
        // ahead from now on, on a core of their own.
        if (!started_) {
            shared.rowsOnly = true;
            startWorkers();
        }
        return;
    }
    quickOpens_ = took < kSlowOpen && shared.batchesOf(size) ? quickOpens_ + 1 : 0;
    if (quickOpens_ == kQuickOpensToBatch) {
        startBatches();
    }
    if (shared.batchWorkers > 0) {
        // The storage answered at once, and the run now opens only what the batches left or
        // passed: a file not made, or made late on a loaded machine, where a slow open is the
        // scheduler's.
        return;
    }
    slowOpens_ = took >= kSlowOpen ? slowOpens_ + 1 : 0;
    quickestSlow_ = slowOpens_ == 0 ? Duration::max() : std::min(quickestSlow_, took);
    if (slowOpens_ == kSlowOpensToStart) {
        shared.rowsOnly = false;  // every file from now on, for the storage's sake
        if (!started_) {
            startWorkers();
        } else {
            restartPacing();
        }
        if (read_ahead_detail::pacesOpens()) {
            // The run's report of its next file, just after this, goes before the workers' first
            // open: until its turn.
            firstHold_.emplace(OpenPacing::process());
        }
    }
}

void ReadAhead::restartPacing() {
    if (!read_ahead_detail::pacesOpens()) {
        return;
    }
    // Where one server makes every open (Wine's), the run's own slow opens tell that a queue of
    // them would hold the window, before two of the workers' opens have shown it.
    OpenPacing::process().restart(read_ahead_detail::opensMadeInTurn() &&
                                  quickestSlow_ != Duration::max() &&
                                  quickestSlow_ >= OpenPacing::kNoticed);
}

void ReadAhead::recycle(ByteBuffer made) {
    shared_->recycle(std::move(made));
}

ReadAhead::~ReadAhead() {
    // cppcheck-suppress variableScope ; the files close as it goes, after the lock
    std::vector<Shared::Slot> slots;
    // cppcheck-suppress variableScope ; freed here, after the lock: a worker left behind must
    // not hold them
    std::vector<ByteBuffer> spare;
    // cppcheck-suppress variableScope ; freed here, after the lock, as the spare buffers are
    std::deque<std::shared_ptr<Batch>> batches;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->ended = true;
        spare.swap(shared_->spare);
        batches.swap(shared_->batches);
        for (const auto& batch : batches) {
            batch->passed = true;  // its worker stops after the file it is in
        }
        shared_->names = nullptr;
        // Working slots stay: their workers settle into them and find the run ended.
        slots.reserve(shared_->slots.size());
        for (auto& slot : shared_->slots) {
            if (slot.file) {
                slots.push_back({Shared::State::Free, std::exchange(slot.file, std::nullopt)});
            }
        }
    }
    shared_->turned.notify_all();
    shared_->batchTurned.notify_all();
    // The files read ahead close here, outside the lock; the workers' own, as they return.
}

// cppcheck-suppress unusedFunction ; the tests call it, to count the files still open
void ReadAhead::waitForWorkersLeftBehind(std::size_t stillRunning) {
    Running& all = running();
    std::unique_lock lock(all.mutex);
    all.returned.wait(lock, [&] { return all.count <= stillRunning; });
}

bool ReadAhead::awaitTurn(std::size_t index, const Waiting& waiting) {
    firstHold_.reset();
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    // As take() would wait: for a file a worker opens or reads, not for one it makes.
    const auto held = [&] {
        return !shared.slots.empty() && index < shared.next && !shared.rowsOnly &&
               shared.slotOf(index).state == Shared::State::Working;
    };
    while (!shared.settled.wait_for(lock, kAskEvery, [&] { return !held(); })) {
        lock.unlock();
        const bool goOn = waiting();
        lock.lock();
        if (!goOn) {
            return false;
        }
    }
    return true;
}

std::optional<AheadFile> ReadAhead::take(std::size_t index, const std::string& path) {
    firstHold_.reset();  // where the turn came without awaitTurn()
    Shared& shared = *shared_;
    std::optional<AheadFile> file;
    std::chrono::steady_clock::time_point claimed;
    {
        std::unique_lock lock(shared.mutex);
        if (shared.slots.empty() || index >= shared.next) {
            shared.next = std::max(shared.next, index + 1);  // the run opens this one itself
        } else if (Shared::Slot& slot = shared.slotOf(index);
                   shared.rowsOnly && slot.state == Shared::State::Working) {
            // Still being made: the run makes it itself rather than wait for a core the
            // machine has given to something else.
            slot.passed = true;
        } else {
            // Its own file: a run alone would wait in this open too.
            shared.settled.wait(lock, [&] { return slot.state != Shared::State::Working; });
            file = std::exchange(slot.file, std::nullopt);
            claimed = slot.claimed;
            slot.state = Shared::State::Free;
            if (file) {
                shared.held -= file->bytes.capacity;
            }
        }
        shared.turn = index + 1;
    }
    shared.turned.notify_one();
    if (!file) {
        return std::nullopt;
    }
    if (!stillAsRead(path, file->status, claimed)) {
        if (file->made) {
            shared.recycle(std::move(*file->made));
        }
        return std::nullopt;
    }
    return file;
}

std::optional<std::string_view> ReadAhead::takeMade(std::size_t index, const std::string& path,
                                                    const FileIdentity& output) {
    if (!batch_ || index >= batch_->first + batch_->files.size()) {
        if (shared_->batchWorkers == 0) {
            return std::nullopt;
        }
        batch_ = shared_->batchAt(index);
        if (!batch_) {
            return std::nullopt;
        }
    }
    const std::size_t k = index - batch_->first;
    if (k >= batch_->done.load(std::memory_order_acquire)) {
        // Still being made: the run makes the rest of the batch itself rather than wait for a
        // core the machine has given to something else.
        batch_->passed = true;
        return std::nullopt;
    }
    const Batch::File& file = batch_->files[k];
    // Perhaps the output: without a handle, Windows cannot tell by the index alone.
    if (!file.plain || file.status.identity.inode == output.inode ||
        !stillAsRead(path, file.status, batch_->claimed)) {
        return std::nullopt;
    }
    return std::string_view(file.made, file.length);
}

// cppcheck-suppress unusedFunction ; the tests call it, to know what was read ahead
void ReadAhead::waitUntilIdle() {
    firstHold_.reset();
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    shared.settled.wait(lock, [&] {
        const bool batchesIdle = shared.batchWorkers == 0 ||
                                 (!shared.batchClaimable() &&
                                  std::none_of(shared.batches.begin(), shared.batches.end(),
                                               [](const auto& batch) { return batch->working; }));
        return batchesIdle &&
               (shared.workers == 0 ||
                (!shared.claimable() &&
                 std::none_of(shared.slots.begin(), shared.slots.end(), [](const Shared::Slot& s) {
                     return s.state == Shared::State::Working;
                 })));
    });
}

void ReadAhead::Shared::work() {
    std::optional<ReadBuffer> buffer;  // the reads of the files it makes something of, one by one
    while (auto claimed = claim()) {
        if (rowsOnly) {
            askPast(claimed->first);
        }
        std::optional<AheadFile> file;
        try {
            file = read(claimed->first, claimed->second, buffer);
        } catch (...) {
            file.reset();  // out of memory here is met again, and told, at the file's turn
        }
        if (buffer && buffer->grown()) {
            buffer.reset();  // a long line's room, uncounted, is not kept for the files after
        }
        settle(claimed->first, std::move(file));
    }
}

std::optional<std::pair<std::size_t, std::string>> ReadAhead::Shared::claim() {
    std::unique_lock lock(mutex);
    turned.wait(lock, [this] { return ended || claimable(); });
    if (ended) {
        return std::nullopt;
    }
    slotOf(next).state = State::Working;
    slotOf(next).claimed = std::chrono::steady_clock::now();
    // Built under the lock: the names are the run's, and only while it lasts.
    std::string path = folder + (*names)[next];
    return std::pair{next++, std::move(path)};
}

void ReadAhead::Shared::settle(std::size_t index, std::optional<AheadFile> file) {
    {
        const std::lock_guard lock(mutex);
        if (!ended) {
            Slot& slot = slotOf(index);
            if (std::exchange(slot.passed, false)) {
                slot.state = State::Free;
                if (file) {
                    held -= file->bytes.capacity;
                    if (file->made) {
                        file->made->clear();
                        spare.push_back(std::move(*file->made));
                    }
                }
                // The slot is free for the file past the turn that waits for it.
                turned.notify_one();
            } else {
                slot.state = file ? State::Ready : State::Left;
                slot.file = std::move(file);
            }
        }
    }
    settled.notify_one();
    // A run that has ended leaves the file here, to be closed as this returns.
}

bool ReadAhead::Shared::reserve(std::size_t bytes) {
    const std::lock_guard lock(mutex);
    if (held + bytes > kHeldAtMost) {
        return false;
    }
    held += bytes;
    return true;
}

void ReadAhead::Shared::release(std::size_t bytes) {
    const std::lock_guard lock(mutex);
    held -= bytes;
}
