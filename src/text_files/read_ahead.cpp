#include "text_files/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "text_files/text_files.h"

using namespace file_io;

namespace {

// Room past the size the file had when it was opened, so that a file that grew since is still
// read in one call; more than the reader's slack for a short field's copy.
constexpr std::size_t kSlack = 4096;

// A handle held on Windows keeps the program that writes the file from renaming over it, even
// when shared for deleting: there only files read whole are kept, their handles closed at once.
#ifdef _WIN32
constexpr bool kHoldsFiles = false;
#else
constexpr bool kHoldsFiles = true;
#endif

// Started for the rows alone, this many workers make them, this many files past the run's turn:
// bench/compare's (s), 100 files of 30,000 short lines, took 39.1 ms with 4 and 6, 39.9 ms with 4
// and 5, 45.0 ms with 3 and 4 (`cat` 46.4 ms); in an earlier round 55.0 ms with 2 and 3 and
// 65.5 ms with 8 and 16, whose buffers' page faults (1,933 against 1,096 with 4) cost more than
// the cores win (`cat` 44.2 ms).
constexpr std::size_t kRowWorkers = 4;
constexpr std::size_t kRowsAhead = 6;
// A worker reads the files whose rows it makes this much at a time, into a buffer of its own
// kept from file to file: (s)'s page faults 874 against 1,096 reading ReadBuffer::kSize at once.
constexpr std::size_t kRowReadChunk = std::size_t{32} << 10;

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

}  // namespace

struct ReadAhead::Shared {
    enum class State { Free, Working, Ready, Left };
    struct Slot {
        State state = State::Free;
        std::optional<AheadFile> file;
        bool passed = false;  // Working on a file the run has read itself: dropped when settled
    };

    Shared(const std::vector<std::string>& names, std::string folder, const Settings& settings,
           MakeRow makeRow)
        : names(&names),
          count(names.size()),
          folder(std::move(folder)),
          open(settings.open ? settings.open : Open(openForReading)),
          quietFor(settings.settled.count() * kTimeUnitsPerSecond / 1000),
          makeRow(std::move(makeRow)),
          // On a single core the workers' rows would only take the run's core, and be made
          // again by the run at their turn.
          rowsFrom(usableCores() >= 2 ? settings.rowsFrom : kNoRows),
          slots(names.size() > 1 ? settings.filesAhead : 0) {
        // Never more buffers than files at once: one a slot and the run's.
        spareRows.reserve(slots.size() + 1);
    }

    void work();
    /// Whether the workers make the row of a file of `size` bytes.
    bool makesRowOf(std::uint64_t size) const { return makeRow && size >= rowsFrom; }
    /// The path of the next file for a worker, and its index; nothing once the run has ended.
    std::optional<std::pair<std::size_t, std::string>> claim();
    bool claimable() const {
        return next < count && next < turn + (rowsOnly ? kRowsAhead : slots.size()) &&
               slotOf(next).state == State::Free;
    }
    void settle(std::size_t index, std::optional<AheadFile> file);
    std::optional<AheadFile> read(const std::string& path, std::optional<ReadBuffer>& buffer);
    /// Makes the row of a file just opened, reading it through `buffer`: nothing when the run
    /// must meet the file itself.
    std::optional<AheadFile> rowOf(AheadFile file, const std::string& path, RowBuilder row,
                                   std::optional<ReadBuffer>& buffer);
    /// A buffer for a row of up to `size` bytes, kept from an earlier file where there is one;
    /// nothing when it would not fit under kHeldAtMost: that file's row is made at its turn.
    std::optional<RowBuilder> spareRow(std::size_t size);
    void recycle(RowBuilder row);
    /// Counts `bytes` as held, if they fit under kHeldAtMost.
    bool reserve(std::size_t bytes);
    void release(std::size_t bytes);
    Slot& slotOf(std::size_t index) { return slots[index % slots.size()]; }
    const Slot& slotOf(std::size_t index) const { return slots[index % slots.size()]; }

    const std::vector<std::string>* names;  // the run's; none once it has ended
    const std::size_t count;
    const std::string folder;
    const Open open;
    const std::int64_t quietFor;  // Settings::settled, in the units of a file's times
    const MakeRow makeRow;
    const std::uint64_t rowsFrom;
    // Started for the rows alone, on storage that answers at once: a file whose row is made at its
    // turn is not read ahead either.
    std::atomic<bool> rowsOnly = false;
    std::mutex mutex;
    std::condition_variable turned;     // the turn moved or the run ended: a worker may go on
    std::condition_variable settled;    // a worker finished with a file
    std::vector<Slot> slots;            // index % size: the files from the turn on
    std::size_t turn = 0;               // the run is at names[turn]
    std::size_t next = 0;               // the next file no worker has claimed yet
    std::size_t held = 0;               // bytes in Ready slots, and every row buffer's
    std::vector<RowBuilder> spareRows;  // row buffers no file holds
    std::size_t workers = 0;            // started
    bool ended = false;
};

ReadAhead::ReadAhead(const std::vector<std::string>& names, std::string folder,
                     const Settings& settings, MakeRow makeRow)
    : shared_(std::make_shared<Shared>(names, std::move(folder), settings, std::move(makeRow))) {
    if (settings.start == Start::Now) {
        startWorkers();
    }
}

void ReadAhead::startWorkers() {
    started_ = true;
    Shared& shared = *shared_;
    std::size_t workers = 0;
    {
        const std::lock_guard lock(shared.mutex);
        // The files past the run's own: from the first one's turn, or from where the run is now.
        const std::size_t left = shared.count - std::max<std::size_t>(shared.next, 1);
        workers = std::min({shared.rowsOnly ? kRowWorkers : kWorkers, shared.slots.size(), left});
    }
    for (std::size_t i = 0; i < workers; ++i) {
        {
            const std::lock_guard lock(running().mutex);
            ++running().count;
        }
        try {
            // Detached: the run's end never joins a worker that waits on a share gone away.
            std::thread([shared = shared_]() mutable {
                shared->work();
                shared.reset();  // the last files it read close before it counts as gone
                Running& all = running();
                const std::lock_guard lock(all.mutex);
                --all.count;
                all.returned.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No more threads for this process: the run goes on with those that started, or
            // alone.
            const std::lock_guard lock(running().mutex);
            --running().count;
            break;
        }
        const std::lock_guard lock(shared.mutex);
        ++shared.workers;
    }
}

void ReadAhead::openedAtTurn(std::chrono::steady_clock::duration took, std::uint64_t size) {
    Shared& shared = *shared_;
    if ((started_ && !shared.rowsOnly) || shared.slots.empty()) {
        return;
    }
    if (shared.makesRowOf(size)) {
        // Its first read is long however quickly the storage answers, and the rows of such files
        // are made ahead from now on, on a core of their own.
        if (!started_) {
            shared.rowsOnly = true;
            startWorkers();
        }
        return;
    }
    slowOpens_ = took >= kSlowOpen ? slowOpens_ + 1 : 0;
    if (slowOpens_ == kSlowOpensToStart) {
        shared.rowsOnly = false;  // every file from now on, for the storage's sake
        if (!started_) {
            startWorkers();
        }
    }
}

void ReadAhead::recycle(RowBuilder row) {
    shared_->recycle(std::move(row));
}

ReadAhead::~ReadAhead() {
    // cppcheck-suppress variableScope ; the files close as it goes, after the lock
    std::vector<Shared::Slot> slots;
    // cppcheck-suppress variableScope ; freed here, after the lock: a worker left behind must
    // not hold them
    std::vector<RowBuilder> spare;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->ended = true;
        spare.swap(shared_->spareRows);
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
    // The files read ahead close here, outside the lock; the workers' own, as they return.
}

// cppcheck-suppress unusedFunction ; the tests call it, to count the files still open
void ReadAhead::waitForWorkersLeftBehind(std::size_t stillRunning) {
    Running& all = running();
    std::unique_lock lock(all.mutex);
    all.returned.wait(lock, [&] { return all.count <= stillRunning; });
}

std::optional<AheadFile> ReadAhead::take(std::size_t index, const std::string& path) {
    Shared& shared = *shared_;
    std::optional<AheadFile> file;
    {
        std::unique_lock lock(shared.mutex);
        if (shared.slots.empty() || index >= shared.next) {
            shared.next = std::max(shared.next, index + 1);  // the run opens this one itself
        } else if (Shared::Slot& slot = shared.slotOf(index);
                   shared.rowsOnly && slot.state == Shared::State::Working) {
            // A row still being made: the run makes it itself rather than wait for a core the
            // machine has given to something else.
            slot.passed = true;
        } else {
            // Its own file: a run alone would wait in this open too.
            shared.settled.wait(lock, [&] { return slot.state != Shared::State::Working; });
            file = std::exchange(slot.file, std::nullopt);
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
    // Whatever happened to the path since, the run sees it as it is now.
    const auto now = versionAt(path);
    if (!now || !sameVersion(*now, file->status)) {
        if (file->row) {
            shared.recycle(std::move(*file->row));
        }
        return std::nullopt;
    }
    return file;
}

// cppcheck-suppress unusedFunction ; the tests call it, to know what was read ahead
void ReadAhead::waitUntilIdle() {
    Shared& shared = *shared_;
    std::unique_lock lock(shared.mutex);
    shared.settled.wait(lock, [&] {
        return shared.workers == 0 ||
               (!shared.claimable() &&
                std::none_of(shared.slots.begin(), shared.slots.end(), [](const Shared::Slot& s) {
                    return s.state == Shared::State::Working;
                }));
    });
}

void ReadAhead::Shared::work() {
    std::optional<ReadBuffer> buffer;  // the reads of the files whose rows it makes, one by one
    while (auto claimed = claim()) {
        std::optional<AheadFile> file;
        try {
            file = read(claimed->second, buffer);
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
                    if (file->row) {
                        file->row->clear();
                        spareRows.push_back(std::move(*file->row));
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

// Opens a regular file and reads it whole when it may be held, closing it at once; nothing when
// anything is amiss, so that the run meets it at its turn as it would alone.
std::optional<AheadFile> ReadAhead::Shared::read(const std::string& path,
                                                 std::optional<ReadBuffer>& buffer) {
    if (rowsOnly) {
        // Left to the run unopened, unless it is a file whose row is made here; the query
        // opens nothing, on Windows either.
        const auto version = versionAt(path);
        if (!version || version->kind != FileKind::Regular || !makesRowOf(version->size)) {
            return std::nullopt;
        }
    }
#ifndef _WIN32
    // What is not a regular file is never opened here: a FIFO's writer would see a reader come
    // and go. A Windows folder holds no FIFO, and the open itself refuses a folder.
    else if (kindAt(path) != FileKind::Regular) {
        return std::nullopt;
    }
#endif
    const std::int64_t before = now();
    AheadFile file{open(path), {}, {}, false, std::nullopt};
    const auto status = file.handle.get() >= 0 ? statusOf(file.handle) : std::nullopt;
    if (!status || status->kind != FileKind::Regular ||
        std::max(status->modified, status->changed) > before - quietFor) {
        return std::nullopt;  // gone, not a file, or changed too lately for its times to tell
    }
    file.status = *status;
    if (makesRowOf(status->size)) {
        // A row is at most a byte longer than its file, with room for a short field's copy.
        if (auto row = spareRow(static_cast<std::size_t>(status->size) + 1 + kShortField)) {
            return rowOf(std::move(file), path, std::move(*row), buffer);
        }
        if (rowsOnly) {
            return std::nullopt;
        }
    }
    if (status->size > kFileAtMost) {
        if (!kHoldsFiles) {
            return std::nullopt;
        }
        // Its first bytes come in while the files before it are converted.
        readSoon(file.handle, std::min(status->size, kReadSoonAtMost));
        return file;
    }
    const auto size = static_cast<std::size_t>(status->size);
    // The read that finds the end needs room of its own; a file that grew since is still read in
    // one call.
    const std::size_t capacity = size + kSlack;
    if (!reserve(capacity)) {
        return kHoldsFiles ? std::optional(std::move(file)) : std::nullopt;
    }
    try {
        file.bytes.data = allocate(capacity);
    } catch (...) {
        release(capacity);
        throw;
    }
    file.bytes.capacity = capacity;
    while (file.bytes.length < capacity) {
        const long long got = readSome(file.handle, file.bytes.data.get() + file.bytes.length,
                                       capacity - file.bytes.length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            release(capacity);
            return std::nullopt;  // told at its turn, by the read that fails then
        }
        if (got == 0) {
            // All of it: nothing is left to read at its turn, nor a handle to close then. What
            // was read stands whatever the close of a file only read says.
            file.handle.close();
            file.whole = true;
            return file;
        }
        file.bytes.length += static_cast<std::size_t>(got);
    }
    if (!kHoldsFiles) {
        release(capacity);
        return std::nullopt;  // it grew past the room: read at its turn
    }
    return file;  // the stream reads on from the handle
}

std::optional<AheadFile> ReadAhead::Shared::rowOf(AheadFile file, const std::string& path,
                                                  RowBuilder row,
                                                  std::optional<ReadBuffer>& buffer) {
    AheadFile made{FileHandle(), file.status, {}, true, std::nullopt};
    bool plain = false;
    try {
        if (!buffer) {
            buffer.emplace(kRowReadChunk);
        }
        // Closed as it is left: no handle is held past the read.
        auto stream = FileSystemObject().OpenTextFile(path, *buffer, std::move(file));
        plain = stream && makeRow(*stream, row);
    } catch (...) {
        // A read that failed, or memory that ran out, is met again, and told, at its turn.
    }
    if (!plain) {
        recycle(std::move(row));
        return std::nullopt;
    }
    made.row = std::move(row);
    return made;
}

std::optional<RowBuilder> ReadAhead::Shared::spareRow(std::size_t size) {
    std::optional<RowBuilder> row;
    std::size_t more = size;
    {
        const std::lock_guard lock(mutex);
        if (!spareRows.empty()) {
            row.emplace(std::move(spareRows.back()));
            spareRows.pop_back();
            more = size - std::min(size, row->capacity());
        }
        if (held + more > kHeldAtMost) {
            if (row) {
                spareRows.push_back(std::move(*row));
            }
            return std::nullopt;
        }
        held += more;
    }
    try {
        if (row) {
            row->reserve(size);
        } else {
            row.emplace(size);
        }
    } catch (...) {
        const std::lock_guard lock(mutex);
        held -= more;
        if (row) {
            spareRows.push_back(std::move(*row));
        }
        return std::nullopt;
    }
    return row;
}

void ReadAhead::Shared::recycle(RowBuilder row) {
    row.clear();
    const std::lock_guard lock(mutex);
    if (!ended) {
        spareRows.push_back(std::move(row));
    }
}
