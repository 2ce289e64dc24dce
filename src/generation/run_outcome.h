#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/messages.h"

/// How a run of "Generate Output File" ended, as a value: what its last message tells the user,
/// and what a script's exit status is read from.
struct RunOutcome {
    enum class End {
        Completed,      // every file converted: `files` of them
        Skipped,        // completed, `files` of them skipped on a Yes
        Stopped,        // at a No, or at a stop asked between files
        InputMissing,   // `path`, the input's, does not exist
        Failed,         // `failureNumber` and `failureText`
        OutputIsInput,  // refused: `path`, the output's, is one of the inputs
        NoInputFiles,   // nothing to do: the list is empty
        NoOutputFile,   // nothing to do: the output name is empty
    };

    End end = End::Completed;
    int files = 0;
    std::string path{};
    std::int32_t failureNumber = 0;
    std::string failureText{};

    /// Whether every file was converted or skipped on a Yes: the rows are the whole run's.
    bool completed() const { return end == End::Completed || end == End::Skipped; }

    bool operator==(const RunOutcome&) const = default;
};

/// The outcome of a run that a failure ended.
RunOutcome failedWith(const Failure& failure);

/// The message that tells the user how the run ended; none after a cancelled dialog's failure.
std::optional<Message> endingMessageOf(const RunOutcome& outcome);
