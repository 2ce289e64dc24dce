#include "generation/output_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "generation/file_values.h"
#include "generation/row_format.h"
#include "generation/run_outcome.h"
#include "generation/stats_format.h"
#include "system/file_io.h"
#include "system/same_file.h"
#include "text_files/read_ahead.h"

namespace {

constexpr std::int16_t kCounterLimit = std::numeric_limits<std::int16_t>::max();

[[noreturn]] void failOverflow(const std::string& what) {
    throw Failure(failure_number::kOverflow, "Overflow: " + what);
}

// The list's count as the run's 16-bit file count.
std::int16_t fileCountOf(const std::vector<std::string>& colInputFiles) {
    if (colInputFiles.size() > static_cast<std::size_t>(kCounterLimit)) {
        failOverflow(std::to_string(colInputFiles.size()) +
                     " input files chosen, more than the limit of " +
                     std::to_string(kCounterLimit));
    }
    return static_cast<std::int16_t>(colInputFiles.size());
}

RunOutcome refused(const std::string& outputName) {
    return {.end = RunOutcome::End::OutputIsInput, .path = outputName};
}

// How the run ends when the choice is refused before anything is created, if it is.
std::optional<RunOutcome> refusalOf(const std::vector<std::string>& colInputFiles,
                                    const std::string& strInputFolder,
                                    const std::string& outputName) {
    if (colInputFiles.empty()) {
        return RunOutcome{.end = RunOutcome::End::NoInputFiles};
    }
    if (outputName.empty()) {
        return RunOutcome{.end = RunOutcome::End::NoOutputFile};
    }
    // Refused before any question: an output that is one of the inputs. What this quick test
    // cannot see, the run sees before it changes anything. A missing output cannot be an input:
    // then the test costs nothing per input.
    if (SameFileMatcher(outputName, strInputFolder).matchesAny(colInputFiles)) {
        return refused(outputName);
    }
    return std::nullopt;
}

// The header check looks at the first line only.
constexpr std::int16_t kFirstLine = 1;

// Whether a name of the list reaches the output, each looked up by itself.
bool isAnInputByName(const std::vector<std::string>& colInputFiles,
                     const std::string& strInputFolder, const std::string& outputName,
                     const FileIdentity& opened) {
    const SameFileMatcher output(outputName, strInputFolder, opened);
    return std::any_of(colInputFiles.begin(), colInputFiles.end(),
                       [&](const std::string& name) { return output.matches(name); });
}

// The boxes that end a run: each comes once the run's progress window has gone. The questions
// during the run go to the boxes themselves, over the window.
class EndingMessages : public MessageService {
public:
    EndingMessages(MessageService& boxes, ProgressSink& progress)
        : boxes_(boxes), progress_(progress) {}
    Answer ShowMessage(const Message& message) override {
        progress_.runEnded();
        return boxes_.ShowMessage(message);
    }

private:
    MessageService& boxes_;
    ProgressSink& progress_;
};

// One press of "Generate Output File" from the opened output on: the files, one row each, and
// the state the run keeps between them.
class Run {
public:
    Run(const std::string& outputName, MessageService& boxes, ProgressSink& progress,
        UnfinishedRun unfinished)
        : outputName_(outputName), boxes_(boxes), progress_(progress), unfinished_(unfinished) {}

    /// Converts every file in list order and closes the output: how the run ended, to be told
    /// now that the rows are where they belong. A failure comes after them too.
    RunOutcome finish(const std::vector<std::string>& colInputFiles,
                      const std::string& strInputFolder, const FileSystemObject& fsoFiles);

    std::optional<OutputTextStream> output;

private:
    enum class FileOutcome { Taken, Skipped, Abort };
    struct Ending {
        RunOutcome outcome;
        bool keepRows = true;  // false: the output stays as it was, where it still can
    };

    Ending convertAll(const std::vector<std::string>& colInputFiles,
                      const std::string& strInputFolder, const FileSystemObject& fsoFiles);
    /// Converts one file: nothing, or what ends the run there.
    std::optional<Ending> convertFile(const std::string& name, const std::string& path,
                                      const FileSystemObject& fsoFiles, ReadAhead& ahead,
                                      std::size_t index);
    FileOutcome readStatistics(const std::string& path, OutputTextStream& rows);
    /// Adds the row of a file whose values were made ahead, `made`.
    void addMadeRow(const std::string& name, std::string_view made);

    const std::string& outputName_;
    MessageService& boxes_;
    ProgressSink& progress_;
    UnfinishedRun unfinished_;
    const std::string_view strHeaderPrefix = kReportLinePrefix;
    bool blnAbort = false;
    std::int16_t intProcessed = 0;
    ReadBuffer buffer_;
    std::optional<TextStream> input_;
};

RunOutcome Run::finish(const std::vector<std::string>& colInputFiles,
                       const std::string& strInputFolder, const FileSystemObject& fsoFiles) {
    Ending ending;
    try {
        ending = convertAll(colInputFiles, strInputFolder, fsoFiles);
    } catch (...) {
        // The rows before the failure stay, and a failure to write them is told first.
        const Failure failure = currentFailure();
        input_.reset();
        if (unfinished_ == UnfinishedRun::KeepOutput &&
            output->way() == OutputFile::Way::Replacing) {
            output->abandon();
            throw;
        }
        try {
            output->close();
        } catch (const Failure& written) {
            throw bothFailures(written, failure);
        }
        throw;
    }
    input_.reset();
    if (!ending.outcome.completed() && unfinished_ == UnfinishedRun::KeepOutput) {
        ending.keepRows = false;
    }
    if (ending.keepRows || output->way() != OutputFile::Way::Replacing) {
        // The rows of a whole run that could not all be written are no whole run either.
        output->close(unfinished_ == UnfinishedRun::KeepOutput
                          ? OutputTextStream::AfterAFailedWrite::OldOutput
                          : OutputTextStream::AfterAFailedWrite::WholeLinesSoFar);
    } else {
        output->abandon();
    }
    return ending.outcome;
}

Run::Ending Run::convertAll(const std::vector<std::string>& colInputFiles,
                            const std::string& strInputFolder, const FileSystemObject& fsoFiles) {
    const std::int16_t count = fileCountOf(colInputFiles);
    // Goes, its files closed, as the loop is left in any way: nothing it read is kept, and no
    // worker still in an open holds the run's end up.
    ReadAhead ahead(colInputFiles, strInputFolder, fsoFiles.readAhead(),
                    valuesMadeAhead(strHeaderPrefix));
    std::string path;
    // The window's thread may be the run's: it takes its events while a worker has the file.
    const ReadAhead::Waiting waiting = [this] { return progress_.waiting(); };
    for (std::int16_t i = 0; i < count && !blnAbort; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const std::string& name = colInputFiles[index];
        path.assign(strInputFolder).append(name);
        if (!progress_.report(i, count, path) || !ahead.awaitTurn(index, waiting)) {
            blnAbort = true;
        } else if (auto ending = convertFile(name, path, fsoFiles, ahead, index)) {
            return std::move(*ending);
        }
    }
    if (blnAbort) {
        return {{.end = RunOutcome::End::Stopped}};
    }
    if (intProcessed == count) {
        return {{.end = RunOutcome::End::Completed, .files = intProcessed}};
    }
    return {{.end = RunOutcome::End::Skipped, .files = count - intProcessed}};
}

std::optional<Run::Ending> Run::convertFile(const std::string& name, const std::string& path,
                                            const FileSystemObject& fsoFiles, ReadAhead& ahead,
                                            std::size_t index) {
    std::optional<std::chrono::steady_clock::time_point> opening;
    auto early = ahead.take(index, path);
    if (early && early->whole && early->status.identity.inode == output->identity().inode) {
        // Perhaps the output: without a handle, Windows cannot tell by the index alone.
        if (early->made) {
            ahead.recycle(std::move(*early->made));
        }
        early.reset();
    }
    if (early && early->made) {
        // Made ahead from this very file, as it is now: what the lines below would add.
        addMadeRow(name, early->made->built());
        ahead.recycle(std::move(*early->made));
        return std::nullopt;
    }
    if (!early) {
        if (const auto made = ahead.takeMade(index, path, output->identity())) {
            addMadeRow(name, *made);
            return std::nullopt;
        }
    }
    OutputTextStream& rows = *output;  // the file's row is built in place, in the output's buffer
    if (early) {
        input_ = fsoFiles.OpenTextFile(path, buffer_, std::move(early));
    } else {
        opening = std::chrono::steady_clock::now();
        input_ = fsoFiles.OpenTextFile(path, buffer_);
    }
    if (!input_) {
        return Ending{{.end = RunOutcome::End::InputMissing, .path = path}};
    }
    // An input that is the output after all: through a name listed twice, a link that reached
    // it only once it was made, or a mount the early test could not see.
    if (input_->isFile(output->identity())) {
        return Ending{refused(outputName_), false};
    }
    if (opening) {
        // The first bytes come here rather than a moment later, so that the time tells how late
        // the storage answers: a network share's or a cold disk's, not the page cache's.
        input_->AtEndOfStream();
        ahead.openedAtTurn(std::chrono::steady_clock::now() - *opening, input_->sizeWhenOpened());
    }
    startRow(rows, name);
    const FileOutcome outcome = readStatistics(path, rows);
    input_.reset();
    if (outcome == FileOutcome::Skipped) {
        rows.dropLine();
        return std::nullopt;
    }
    // A No keeps the file, its row the name alone, and the run stops after it.
    blnAbort = outcome == FileOutcome::Abort;
    ++intProcessed;
    endRow(rows);
    return std::nullopt;
}

void Run::addMadeRow(const std::string& name, std::string_view made) {
    OutputTextStream& rows = *output;
    startRow(rows, name);
    rows.append(made);
    ++intProcessed;
    endRow(rows);
}

// Reads the open file's lines into the row; asks about a wrong first line.
Run::FileOutcome Run::readStatistics(const std::string& path, OutputTextStream& rows) {
    switch (appendValuesOf(*input_, rows, strHeaderPrefix)) {
        case Values::Made:
            return FileOutcome::Taken;
        case Values::WrongFirstLine: {
            const auto answer = boxes_.ShowMessage(messages::invalidDataFormat(path, kFirstLine));
            return answer == Answer::No ? FileOutcome::Abort : FileOutcome::Skipped;
        }
        case Values::TooManyLines:
            break;
    }
    failOverflow("input file " + path + " reaches the limit of " + std::to_string(kCounterLimit) +
                 " lines");
}

// The run from the checks of the choice to the closed output, and how it ended.
RunOutcome outcomeOf(Run& run, const std::vector<std::string>& colInputFiles,
                     const std::string& strInputFolder, const std::string& outputName,
                     const FileSystemObject& fsoFiles) {
    if (auto refusal = refusalOf(colInputFiles, strInputFolder, outputName)) {
        return std::move(*refusal);
    }
    run.output = fsoFiles.createOutput(outputName);
    // An output that cannot be replaced is emptied in place: only once no chosen name reaches
    // it, each looked up by itself.
    if (run.output->way() == OutputFile::Way::InPlace &&
        isAnInputByName(colInputFiles, strInputFolder, outputName, run.output->identity())) {
        run.output->abandon();
        return refused(outputName);
    }
    run.output->emptyInPlace();
    return run.finish(colInputFiles, strInputFolder, fsoFiles);
}

// Tells how the run ended. A failure's report that cannot be shown has nowhere left to go.
void showEnding(MessageService& ending, const RunOutcome& outcome) {
    const std::optional<Message> message = endingMessageOf(outcome);
    if (!message) {
        return;
    }
    if (outcome.end == RunOutcome::End::Failed) {
        try {
            ending.ShowMessage(*message);
        } catch (...) {
            // The run has ended all the same.
        }
        return;
    }
    runHandler(ending, [&] { ending.ShowMessage(*message); });
}

}  // namespace

RunOutcome GenerateOutput(const std::vector<std::string>& colInputFiles,
                          const std::string& strInputFolder, const std::string& outputName,
                          const FileSystemObject& fsoFiles, MessageService& boxes,
                          ProgressSink& progress, UnfinishedRun unfinished) {
    Run run(outputName, boxes, progress, unfinished);
    EndingMessages ending(boxes, progress);
    RunOutcome outcome;
    try {
        outcome = outcomeOf(run, colInputFiles, strInputFolder, outputName, fsoFiles);
    } catch (...) {
        outcome = failedWith(currentFailure());
    }
    showEnding(ending, outcome);
    return outcome;
}
