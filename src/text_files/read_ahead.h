#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "system/file_io.h"
#include "text_files/row_builder.h"

class TextStream;

// Files opened and read on worker threads while the run converts the ones before them, so that
// storage that answers late keeps several requests in flight. Only regular files are touched;
// anything else, and every failure, is left for the run to meet at the file's turn. On storage
// that answers at once, handing a small file to a worker costs more than reading it, so the
// workers may wait until the storage is seen to answer late: a network share, a cold disk.
// The run never waits for a worker it does not need: one stuck in the open of a dead share is
// left behind when the run ends, and what it brings back is closed unused.
// Of larger files the workers may make the row itself, in buffers kept from file to file, so that
// converting them takes a core of its own; the run only copies such a row at the file's turn.
// Anything but a plain row (a wrong first line, too many lines, a failed read) is left for the
// run to meet at the file's turn, read afresh.

/// The first bytes of a file, read before its turn; `taken` of `length` have been used.
struct AheadBytes {
    Bytes data;
    std::size_t capacity = 0;
    std::size_t length = 0;
    std::size_t taken = 0;
};

/// A file opened before its turn: its handle, positioned after the bytes read so far, or, when
/// `whole`, all its bytes and no handle; or, with `row`, read and closed, its row made.
struct AheadFile {
    FileHandle handle;
    file_io::FileStatus status;
    AheadBytes bytes;
    bool whole = false;
    std::optional<RowBuilder> row;  // what follows the name in the file's row
};

class ReadAhead {
public:
    /// How many files past the current one may be open at once.
    static constexpr std::size_t kFilesAhead = 16;
    /// How many workers open and read them.
    static constexpr std::size_t kWorkers = 8;
    /// The most bytes held for files not yet at their turn.
    static constexpr std::size_t kHeldAtMost = std::size_t{8} << 20;
    /// A larger file is only opened ahead and read at its turn: the run's own buffer, warm,
    /// costs less than fresh memory the size of the file.
    static constexpr std::size_t kFileAtMost = std::size_t{64} << 10;
    /// Of a file only opened ahead, the system is asked to read this much soon: what the run
    /// reads first, without the page cache filling with files far larger than the run's reads.
    static constexpr std::uint64_t kReadSoonAtMost = std::uint64_t{1} << 20;
    /// An open and first read that take this long are a network's, a scanner's or a cold
    /// disk's, not the page cache's.
    static constexpr std::chrono::microseconds kSlowOpen{200};
    /// This many slow opens in a row start the workers: one alone may be the scheduler's.
    static constexpr int kSlowOpensToStart = 3;
    /// A file changed this shortly before it was read ahead is read only at its turn: a file
    /// system keeps its times coarsely (FAT to two seconds), and a rewrite of the same size
    /// within the same tick would leave its times as they were.
    static constexpr std::chrono::milliseconds kSettled{2000};
    /// Files from this size up have their rows made ahead; from the first one the run meets at
    /// its turn on, the workers start for them. bench/compare's (s), files of about 680 KB, took
    /// 39.9 ms so against 75.7 ms with every row made at its turn (`cat` 46.4 ms); its (t), files
    /// of 40 lines, took 498 ms with every row made ahead against 310 ms (`cat` 433 ms).
    static constexpr std::uint64_t kRowsFrom = kFileAtMost + 1;
    /// Never: no rows are made ahead.
    static constexpr std::uint64_t kNoRows = UINT64_MAX;

    enum class Start {
        Now,          // from the first file on
        OnSlowOpens,  // once the run's own opens are slow, from the file after
    };

    /// How a worker opens a file for reading: the system's open unless a test holds one up.
    using Open = std::function<FileHandle(const std::string& path)>;
    /// Adds to `row` what follows the file's name in its row, just as the run does at the file's
    /// turn; false when the run must meet the file itself: a question or a failure comes there.
    using MakeRow = std::function<bool(TextStream& file, RowBuilder& row)>;

    struct Settings {
        std::size_t filesAhead = kFilesAhead;  // 0: each file is read only at its turn
        Start start = Start::Now;
        Open open;  // empty: file_io::openForReading
        std::chrono::milliseconds settled = kSettled;
        std::uint64_t rowsFrom = kRowsFrom;  // rows are made ahead of files this large and up
    };

    /// Reads folder + names[i], up to `filesAhead` files past the run's turn, and makes the rows
    /// of those from `rowsFrom` up with `makeRow`, when there is one. The names must outlive this
    /// object, not its workers.
    ReadAhead(const std::vector<std::string>& names, std::string folder, const Settings& settings,
              MakeRow makeRow = {});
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
    /// The run opened the file at its turn itself, of `size` bytes, and read its first bytes,
    /// which took `took`.
    void openedAtTurn(std::chrono::steady_clock::duration took, std::uint64_t size = 0);
    /// A row taken with its file, once copied: its buffer serves a later file.
    void recycle(RowBuilder row);
    /// Waits until the workers have done all they may before the turn moves: for tests that
    /// must know what was read ahead.
    void waitUntilIdle();
    /// Waits until at most `stillRunning` workers of the read-aheads that have ended have not
    /// returned, their buffers freed: for tests that count the files or the memory the process
    /// holds, which may leave a worker stuck on purpose.
    static void waitForWorkersLeftBehind(std::size_t stillRunning = 0);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;  // shared with the workers, who may outlive this object
    int slowOpens_ = 0;               // the run's own opens in a row that were slow
    bool started_ = false;

    void startWorkers();
};
