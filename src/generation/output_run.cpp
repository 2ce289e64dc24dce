#include "generation/output_run.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "generation/stats_format.h"
#include "platform/same_file.h"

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

// The message that refuses the choice before anything is created, if any.
std::optional<Message> refusalOf(const std::vector<std::string>& colInputFiles,
                                 const std::string& strInputFolder, const std::string& outputName) {
    if (colInputFiles.empty()) {
        return messages::NoInputFiles();
    }
    if (outputName.empty()) {
        return messages::NoOutputFile();
    }
    // Opening the output empties it: an output that is one of the inputs would be lost. A
    // missing output cannot be an input: then the test costs nothing per input.
    if (SameFileTest(outputName, strInputFolder).matchesAny(colInputFiles)) {
        return messages::OutputIsInput(outputName);
    }
    return std::nullopt;
}

// One press of "Generate Output File" from the opened output on: the files, one row each, and
// the state the run keeps between them. The streams are members so that a failure report is
// shown while they are still open, and they close right after.
class Run {
public:
    Run(const std::string& outputName, MessageService& boxes, ProgressSink& progress)
        : outputName_(outputName), boxes_(boxes), progress_(progress) {}

    /// Converts every file in list order; the summary, or nothing when the run ended at a
    /// message of its own.
    std::optional<Message> convertAll(const std::vector<std::string>& colInputFiles,
                                      const std::string& strInputFolder,
                                      const FileSystemObject& fsoFiles);

    std::optional<OutputTextStream> output;

private:
    enum class FileOutcome { Taken, Skipped, Abort };
    enum class Next { Go, Stop, End };

    Next convertFile(const std::string& name, const std::string& path,
                     const FileSystemObject& fsoFiles);
    FileOutcome readStatistics(const std::string& path, OutputTextStream& strRow);

    const std::string& outputName_;
    MessageService& boxes_;
    ProgressSink& progress_;
    const std::string_view strHeaderPrefix = kReportLinePrefix;
    bool blnAbort = false;
    std::int16_t intProcessed = 0;
    ReadBuffer buffer_;
    std::optional<InputTextStream> input_;
};

std::optional<Message> Run::convertAll(const std::vector<std::string>& colInputFiles,
                                       const std::string& strInputFolder,
                                       const FileSystemObject& fsoFiles) {
    const std::int16_t count = fileCountOf(colInputFiles);
    std::string path;
    for (std::int16_t i = 0; i < count; ++i) {
        const std::string& name = colInputFiles[static_cast<std::size_t>(i)];
        path.assign(strInputFolder).append(name);
        if (!progress_.Progress(i, count, path)) {
            blnAbort = true;
            break;
        }
        const Next next = convertFile(name, path, fsoFiles);
        if (next == Next::End) {
            output->Close();
            return std::nullopt;
        }
        if (next == Next::Stop) {
            break;
        }
    }
    output->Close();
    if (blnAbort) {
        return messages::ImportTerminated();
    }
    if (intProcessed == count) {
        return messages::ImportCompleted(intProcessed);
    }
    return messages::ImportErrors(count - intProcessed);
}

// One file's row, written when the file is taken.
Run::Next Run::convertFile(const std::string& name, const std::string& path,
                           const FileSystemObject& fsoFiles) {
    input_ = fsoFiles.OpenExistingFile(path, buffer_);
    if (!input_) {
        boxes_.ShowMessage(messages::InputFileMissing(path));
        return Next::End;
    }
    // An input that became the output only as the output was created, through a name listed
    // twice or a dangling link: reading it would read the run's own rows.
    if (input_->identity() == output->identity()) {
        boxes_.ShowMessage(messages::OutputIsInput(outputName_));
        return Next::End;
    }
    OutputTextStream& strRow = *output;  // the row is built in place, in the output's buffer
    strRow.Append(name);
    const FileOutcome outcome = readStatistics(path, strRow);
    input_.reset();
    if (outcome != FileOutcome::Taken) {
        strRow.DropRow();
        blnAbort = outcome == FileOutcome::Abort;
        return blnAbort ? Next::Stop : Next::Go;
    }
    ++intProcessed;
    strRow.EndRow();
    return Next::Go;
}

// Reads the open file's lines into the row; asks about a wrong first line.
Run::FileOutcome Run::readStatistics(const std::string& path, OutputTextStream& strRow) {
    std::int16_t intLine = 1;
    while (!input_->AtEndOfStream()) {
        const Line line = input_->ReadLine();
        if (intLine == 1 && !IsReportLine(line.text, strHeaderPrefix)) {
            const auto answer = boxes_.ShowMessage(messages::InvalidDataFormat(path, intLine));
            return answer == Answer::No ? FileOutcome::Abort : FileOutcome::Skipped;
        }
        AppendValue(strRow, line);
        if (intLine == kCounterLimit) {
            failOverflow("input file " + path + " reaches the limit of " +
                         std::to_string(kCounterLimit) + " lines");
        }
        ++intLine;
    }
    return FileOutcome::Taken;
}

}  // namespace

void GenerateOutput(const std::vector<std::string>& colInputFiles,
                    const std::string& strInputFolder, const std::string& outputName,
                    const FileSystemObject& fsoFiles, MessageService& boxes,
                    ProgressSink& progress) {
    Run run(outputName, boxes, progress);
    RunHandler(boxes, [&] {
        if (const auto refusal = refusalOf(colInputFiles, strInputFolder, outputName)) {
            boxes.ShowMessage(*refusal);
            return;
        }
        run.output = fsoFiles.CreateTextFile(outputName);
        if (const auto summary = run.convertAll(colInputFiles, strInputFolder, fsoFiles)) {
            boxes.ShowMessage(*summary);
        }
    });
}
