#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "system/file_io.h"

/// How a run reads files ahead of their turn (text_files/read_ahead.h): what the text-file
/// service hands each run, without the workers that do it.
struct ReadAheadSettings {
    /// How many files past the current one may be open at once.
    static constexpr std::size_t kFilesAhead = 16;
    /// A larger file is only opened ahead and read at its turn: the run's own buffer, warm,
    /// costs less than fresh memory the size of the file.
    static constexpr std::size_t kFileAtMost = std::size_t{64} << 10;
    /// A file changed this shortly before it was read ahead is read only at its turn: a file
    /// system keeps its times coarsely (FAT to two seconds), and a rewrite of the same size
    /// within the same tick would leave its times as they were.
    static constexpr std::chrono::milliseconds kSettled{2000};
    /// Files from this size up are made ahead (their rows, for the run); from the first one the
    /// run meets at its turn on, the workers start for them. bench/compare's (s) and (t) tell
    /// why (bench/FIGURES.md).
    static constexpr std::uint64_t kRowsFrom = kFileAtMost + 1;
    /// Never: nothing is made ahead.
    static constexpr std::uint64_t kNoRows = UINT64_MAX;
    /// The most files below kRowsFrom whose rows one worker makes in a batch, one after the
    /// other into one buffer, so that no file is handed over alone (bench/compare's (a), (t),
    /// bench/FIGURES.md).
    static constexpr std::size_t kBatchFiles = 48;

    enum class Start {
        Now,          // from the first file on
        OnSlowOpens,  // once the run's own opens are slow, from the file after
        InBatches,    // the rows of the smaller files in batches, from the first file on
    };

    /// How a worker opens a file for reading: the system's open unless a test holds one up.
    using Open = std::function<FileHandle(const std::string& path)>;

    std::size_t filesAhead = kFilesAhead;  // 0: each file is read only at its turn
    Start start = Start::Now;
    Open open;  // empty: file_io::openForReading
    std::chrono::milliseconds settled = kSettled;
    std::uint64_t rowsFrom = kRowsFrom;    // files this large and up are made ahead
    std::size_t batchFiles = kBatchFiles;  // 0: no rows are made in batches
};
