#pragma once

// The read-ahead's own detail, shared by its parts: the workers and their queue
// (read_ahead.cpp), the reading of a file ahead (read_ahead_file.cpp) and what is made ahead of
// larger files (made_ahead.cpp), and the rows of smaller ones made in batches
// (read_ahead_batches.cpp). Every member but the constants is guarded by `mutex`, unless it says
// otherwise.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text_files/read_ahead.h"

namespace read_ahead_detail {

/// Started for what is made ahead alone, this many workers make it, this many files past the turn
/// (bench/compare's (s), bench/FIGURES.md): more of them fault in more buffers' pages than their
/// cores win.
inline constexpr std::size_t kMakerWorkers = 4;
inline constexpr std::size_t kMadeAhead = 6;
/// Of the files past the one such a worker claims, this many have their first bytes
/// (ReadAhead::kReadSoonAtMost) asked of the system: on a cold disk their reads are then in flight
/// side by side, not one file's at a time (bench/compare's (cold), bench/FIGURES.md). Their pages
/// are the system's cache, not the run's memory.
inline constexpr std::size_t kAskedAhead = 12;

/// The workers that make rows in batches, at most, as many as make the larger files' rows; one
/// core of those allowed stays the run's (bench/compare's (a), (t), bench/FIGURES.md).
inline constexpr std::size_t kBatchWorkers = 4;
/// A batch holds about this many bytes of files, fewer files when they are larger.
inline constexpr std::uint64_t kBatchBytes = std::uint64_t{96} << 10;

/// Whether a file larger than may be read whole is kept open after its first bytes are asked
/// for. Not on Windows: a handle held there keeps the program that writes the file from
/// renaming over it, even when shared for deleting.
bool holdsFilesOpen();
/// Whether a worker may open what is at the path: never what would notice a reader come and go.
bool mayOpenAhead(const std::string& path);
/// Asks the system to read the first `bytes` of the regular file at the path soon, for a worker's
/// read to come: only advice. Nothing where the system cannot be asked (readSoon).
void readSoonAt(const std::string& path, std::uint64_t bytes);
/// Whether the opens of the workers started for late storage are paced by OpenPacing: only
/// under Wine, whose one server makes them all.
bool pacesOpens();
/// Whether every open of the process is known to be made by one server, one after the other.
bool opensMadeInTurn();

}  // namespace read_ahead_detail

// Consecutive files whose rows one worker makes, one after the other. The worker alone writes
// `files` and `chunks` while it works; a file's entry is the run's once `done` counts it.
struct ReadAhead::Batch {
    struct File {
        const char* made = nullptr;  // in one of the chunks
        std::size_t length = 0;
        file_io::FileStatus status;
        bool plain = false;  // false: the run meets the file itself
    };

    std::size_t first = 0;           // names[first] is its first file
    std::vector<std::string> paths;  // built as it was claimed, while the names were there
    std::vector<File> files;         // as many as paths
    std::vector<ByteBuffer> chunks;  // what was made, in the read-ahead's spare buffers
    std::chrono::steady_clock::time_point claimed;
    std::atomic<std::size_t> done = 0;  // files[0, done) are settled
    std::atomic<bool> passed = false;   // the run met a file it had not made: the worker stops
    bool working = true;
    bool dropped = false;  // the run has gone past it: its chunks go back once it is not working
};

struct ReadAhead::Shared {
    enum class State { Free, Working, Ready, Left };
    struct Slot {
        State state = State::Free;
        std::optional<AheadFile> file;
        bool passed = false;  // Working on a file the run has read itself: dropped when settled
        std::chrono::steady_clock::time_point claimed{};  // before its file was opened
    };

    Shared(const std::vector<std::string>& names, std::string folder, const Settings& settings,
           std::shared_ptr<const AheadMaker> maker);

    void work();
    /// Asks for the files up to kAskedAhead past names[index] that no worker has asked for yet.
    void askPast(std::size_t index);
    /// Starts up to `count` workers, detached, each running `body` of `shared`, counted among
    /// those waitForWorkersLeftBehind() waits for: how many started.
    static std::size_t startDetached(const std::shared_ptr<Shared>& shared, std::size_t count,
                                     void (Shared::*body)());
    /// Whether the workers make something of a file of `size` bytes.
    bool makesOf(std::uint64_t size) const { return maker && size >= rowsFrom; }
    /// The path of the next file for a worker, and its index; nothing once the run has ended.
    std::optional<std::pair<std::size_t, std::string>> claim();
    bool claimable() const {
        return next < count &&
               next < turn + (rowsOnly ? read_ahead_detail::kMadeAhead : slots.size()) &&
               slotOf(next).state == State::Free;
    }
    void settle(std::size_t index, std::optional<AheadFile> file);
    /// Opens a regular file and reads what may be held; nothing when anything is amiss, so that
    /// the run meets it at its turn as it would alone.
    std::optional<AheadFile> read(std::size_t index, const std::string& path,
                                  std::optional<ReadBuffer>& buffer);
    /// Opens a regular file for a worker, its status with it: nothing when it is gone, not a
    /// file, or changed too lately for its times to tell. The open is paced as the file of that
    /// index, when one is given.
    std::optional<AheadFile> openSettled(const std::string& path,
                                         std::optional<std::size_t> pacedAs = std::nullopt);
    /// Reads all of a file of `size` bytes that was just opened into memory of its own, and closes
    /// it when that is all; nothing when it may not be held.
    std::optional<AheadFile> readWhole(AheadFile file, std::size_t size);
    /// Has the maker make what it makes of a file just opened, reading it through `buffer`:
    /// nothing when the run must meet the file itself.
    std::optional<AheadFile> makeOf(AheadFile file, const std::string& path, ByteBuffer made,
                                    std::optional<ReadBuffer>& buffer);
    /// A buffer of `size` bytes for what is made of a file, kept from an earlier file where there
    /// is one; nothing when it would not fit under kHeldAtMost: that file is made at its turn.
    std::optional<ByteBuffer> spareBuffer(std::size_t size);
    void recycle(ByteBuffer made);
    /// Counts `bytes` as held, if they fit under kHeldAtMost.
    bool reserve(std::size_t bytes);
    void release(std::size_t bytes);
    // The batches (read_ahead_batches.cpp).
    void makeBatches();
    /// The next batch for a worker; nothing once the run has ended.
    std::shared_ptr<Batch> claimBatch();
    bool batchClaimable() const { return batchNext < count && batches.size() < batchesAhead; }
    /// Makes the row of files[k] of `batch`: whether the run may take it.
    bool makeInBatch(Batch& batch, std::size_t k, ByteBuffer& made, ReadBuffer& buffer);
    /// Keeps the `made` bytes in the batch's chunks; false when they would not fit under
    /// kHeldAtMost.
    bool keep(Batch& batch, Batch::File& file, std::string_view made);
    void settleBatch(Batch& batch);
    /// The batch holding names[index], the batches before it gone.
    std::shared_ptr<Batch> batchAt(std::size_t index);
    /// Gives a batch's chunks back to the spare buffers.
    void recycleChunks(Batch& batch);
    /// Whether the workers make the rows of a file of `size` bytes in a batch.
    bool batchesOf(std::uint64_t size) const { return size < rowsFrom && size <= kFileAtMost; }
    /// How many files the next batch claims: fewer as the files seen are larger.
    std::size_t nextBatchFiles() const;

    Slot& slotOf(std::size_t index) { return slots[index % slots.size()]; }
    const Slot& slotOf(std::size_t index) const { return slots[index % slots.size()]; }

    const std::vector<std::string>* names;  // the run's; none once it has ended
    const std::size_t count;
    const std::string folder;
    const Open open;
    const std::int64_t quietFor;  // Settings::settled, in the units of a file's times
    const std::shared_ptr<const AheadMaker> maker;
    const std::uint64_t rowsFrom;
    // Started for what is made ahead alone, on storage that answers at once: a file made at its
    // turn is not read ahead either.
    std::atomic<bool> rowsOnly = false;
    std::mutex mutex;
    std::condition_variable turned;   // the turn moved or the run ended: a worker may go on
    std::condition_variable settled;  // a worker finished with a file
    std::vector<Slot> slots;          // index % size: the files from the turn on
    std::size_t turn = 0;             // the run is at names[turn]
    std::size_t next = 0;             // the next file no worker has claimed yet
    std::size_t held = 0;             // bytes in Ready slots, and every spare buffer's
    std::vector<ByteBuffer> spare;    // buffers for what is made ahead that no file holds
    std::size_t workers = 0;          // started
    std::size_t asked = 0;            // the files before names[asked] have been asked for
    bool ended = false;
    // The batches: claimed, in list order, from the run's turn on.
    const std::size_t batchFiles;         // Settings::batchFiles
    std::condition_variable batchTurned;  // a batch may be claimed, or the run ended
    std::deque<std::shared_ptr<Batch>> batches;
    std::size_t batchNext = 0;     // the first file no batch holds
    std::size_t batchesAhead = 0;  // the most claimed at once; 0 until they start
    std::size_t batchWorkers = 0;  // started
    std::uint64_t bytesSeen = 0;   // of the files made in batches so far
    std::uint64_t filesSeen = 0;
};
