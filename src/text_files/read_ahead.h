#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_io.h"
#include "system/open_pacing.h"
#include "text_files/byte_buffer.h"
#include "text_files/read_ahead_settings.h"
#include "text_files/text_files.h"

// Files opened and read on worker threads while the run converts the ones before them, so that
// storage that answers late keeps several requests in flight. Only regular files are touched;
// anything else, and every failure, is left for the run to meet at the file's turn. On storage
// that answers at once, handing a small file to a worker costs more than reading it, so the
// workers may wait until the storage is seen to answer late: a network share, a cold disk.
// The run never waits for a worker it does not need: one stuck in the open of a dead share is
// left behind when the run ends, and what it brings back is closed unused.
// Of larger files the workers may have what the run makes of them made ahead (by an AheadMaker
// handed down), in buffers kept from file to file, so that converting them takes a core of its
// own; the run only copies what was made at the file's turn. Whatever the maker refuses, and a
// failed read, is left for the run to meet at the file's turn, read afresh.
// Of the smaller files, once the run has met a few that opened at once, a worker makes the rows
// of a run of consecutive ones in a batch, into one buffer: handing each over alone would cost
// more than making it.

/// What the workers make of a file ahead of its turn, handed down by the layer that knows what
/// the bytes mean. Shared with the workers, which may outlive the run; called on several of them
/// at once.
class AheadMaker {
public:
    virtual ~AheadMaker() = default;
    /// The most bytes make() adds for a file of `size` bytes, with any room its copies need past
    /// them: the buffer it is given is that large, so that it never grows on a worker.
    virtual std::size_t mostBytesOf(std::uint64_t size) const = 0;
    /// Adds to `made` what the run would make of the file at its turn; false when the run must
    /// meet the file itself: a question or a failure comes there.
    virtual bool make(TextStream& file, ByteBuffer& made) const = 0;
};

class ReadAhead {
public:
    using Settings = ReadAheadSettings;
    using Start = ReadAheadSettings::Start;
    using Open = ReadAheadSettings::Open;
    static constexpr std::size_t kFilesAhead = Settings::kFilesAhead;
    static constexpr std::size_t kFileAtMost = Settings::kFileAtMost;
    static constexpr std::uint64_t kRowsFrom = Settings::kRowsFrom;
    static constexpr std::uint64_t kNoRows = Settings::kNoRows;
    /// How many workers open and read them.
    static constexpr std::size_t kWorkers = 8;
    /// The most bytes held for files not yet at their turn.
    static constexpr std::size_t kHeldAtMost = std::size_t{8} << 20;
    /// Of a file only opened ahead, the system is asked to read this much soon: what the run
    /// reads first, without the page cache filling with files far larger than the run's reads.
    static constexpr std::uint64_t kReadSoonAtMost = std::uint64_t{1} << 20;
    /// An open and first read that take this long are a network's, a scanner's or a cold
    /// disk's, not the page cache's.
    static constexpr std::chrono::microseconds kSlowOpen{200};
    /// This many slow opens in a row start the workers: one alone may be the scheduler's.
    static constexpr int kSlowOpensToStart = 3;
    /// A file read ahead longer than this before its turn is looked at afresh then, asked of
    /// the storage past a share's cache of its attributes: a round trip on the run's own path,
    /// which files read just before their turn are spared (bench/compare's (slow)).
    static constexpr std::chrono::milliseconds kFreshLookAfter{100};
    /// This many quick opens of smaller files in a row start the batches.
    static constexpr int kQuickOpensToBatch = 3;

    /// Reads folder + names[i], up to `filesAhead` files past the run's turn, and has `maker`
    /// make what it makes of those from `rowsFrom` up, when there is one. The names must outlive
    /// this object, not its workers.
    ReadAhead(const std::vector<std::string>& names, std::string folder, const Settings& settings,
              std::shared_ptr<const AheadMaker> maker = nullptr);
    ReadAhead(const std::vector<std::string>& names, std::string folder,
              std::size_t filesAhead = kFilesAhead, Start start = Start::Now)
        : ReadAhead(names, std::move(folder), Settings{filesAhead, start, {}}) {}
    /// Closes every file read ahead and returns at once: a worker still in an open or a read
    /// finishes on its own and closes what it opened.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// At the turn of names[index], in list order: what was read of it, if anything, and only
    /// while `path` still leads to that same file, of the same size and times as when it was
    /// read. Nothing means: open it now, as if alone.
    std::optional<AheadFile> take(std::size_t index, const std::string& path);
    /// Called every kAskEvery while the run waits for a worker's file at its turn: false stops
    /// the wait.
    using Waiting = std::function<bool()>;
    static constexpr std::chrono::milliseconds kAskEvery{20};
    /// Before take() at the turn of names[index]: waits while a worker still has the file, asking
    /// `waiting` every kAskEvery. False when it said so: the file is left to the worker.
    bool awaitTurn(std::size_t index, const Waiting& waiting);
    /// The run opened the file at its turn itself, of `size` bytes, and read its first bytes,
    /// which took `took`.
    void openedAtTurn(std::chrono::steady_clock::duration took, std::uint64_t size = 0);
    /// At the turn of names[index], once take() gave nothing: what a batch made of it, valid
    /// until the next call, while `path` still leads to that same version of it and it is not the
    /// file of `output`. Nothing means: open it now, as if alone.
    std::optional<std::string_view> takeMade(std::size_t index, const std::string& path,
                                             const FileIdentity& output);
    /// What was made of a file taken, once copied: its buffer serves a later file.
    void recycle(ByteBuffer made);
    /// Waits until the workers have done all they may before the turn moves: for tests that
    /// must know what was read ahead.
    void waitUntilIdle();
    /// Waits until at most `stillRunning` workers of the read-aheads that have ended have not
    /// returned, their buffers freed: for tests that count the files or the memory the process
    /// holds, which may leave a worker stuck on purpose.
    static void waitForWorkersLeftBehind(std::size_t stillRunning = 0);

private:
    struct Shared;
    struct Batch;
    std::shared_ptr<Shared> shared_;  // shared with the workers, who may outlive this object
    int slowOpens_ = 0;               // the run's own opens in a row that were slow
    int quickOpens_ = 0;              // the run's own opens of smaller files in a row, quick
    using Duration = std::chrono::steady_clock::duration;
    Duration quickestSlow_ = Duration::max();  // of the slow ones in a row
    bool started_ = false;
    std::shared_ptr<Batch> batch_;  // the batch of the run's turn, while it lasts
    // From the workers' start on slow opens to the next turn: no open starts meanwhile.
    std::optional<OpenPacing::HoldOff> firstHold_;

    void startWorkers();
    /// A new start of the workers' opens for OpenPacing, where they are paced (under Wine).
    void restartPacing();
    /// Starts the workers that make rows in batches, from the file after the turn on.
    void startBatches();
};
