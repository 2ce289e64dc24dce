#include "generation/output_run.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "generation/stats_format.h"
#include "platform/same_file.h"

namespace {

constexpr std::size_t kCounterLimit = std::numeric_limits<std::int16_t>::max();

bool isSameAsAnInput(const std::vector<std::string>& names, const std::string& folder,
                     const std::string& outputName) {
    // A missing output cannot be an input: then the test costs nothing per input.
    return SameFileTest(outputName, folder).matchesAny(names);
}

enum class FileOutcome { Taken, Skipped, Abort };

// Reads one statistics file into the row being built; asks about a wrong first line.
FileOutcome readStatistics(InputTextStream& input, const std::string& path, OutputTextStream& row,
                           MessageService& boxes) {
    std::size_t line = 1;
    while (!input.AtEndOfStream()) {
        const Line text = input.ReadLine();
        if (line == 1 && !IsReportLine(text.text)) {
            const auto answer =
                boxes.ShowMessage(messages::InvalidDataFormat(path, static_cast<int>(line)));
            return answer == Answer::No ? FileOutcome::Abort : FileOutcome::Skipped;
        }
        AppendValue(row, text);
        if (line == kCounterLimit) {
            throw Failure(failure_number::kOverflow, "Overflow: input file " + path +
                                                         " reaches the limit of " +
                                                         std::to_string(kCounterLimit) + " lines");
        }
        ++line;
    }
    return FileOutcome::Taken;
}

}  // namespace

void GenerateOutput(const std::vector<std::string>& colInputFiles,
                    const std::string& strInputFolder, const std::string& outputName,
                    const FileSystemObject& fsoFiles, MessageService& boxes,
                    ProgressSink& progress) {
    // Declared outside the handler frame so that a failure report is shown while the files are
    // still open, as the user would see it on any failure, and closed right after.
    std::optional<OutputTextStream> output;
    ReadBuffer buffer;
    std::optional<InputTextStream> input;
    RunHandler(boxes, [&] {
        if (colInputFiles.empty()) {
            boxes.ShowMessage(messages::NoInputFiles());
            return;
        }
        if (outputName.empty()) {
            boxes.ShowMessage(messages::NoOutputFile());
            return;
        }
        // Opening the output empties it: an output that is one of the inputs would be lost.
        if (isSameAsAnInput(colInputFiles, strInputFolder, outputName)) {
            boxes.ShowMessage(messages::OutputIsInput(outputName));
            return;
        }
        output = fsoFiles.CreateTextFile(outputName);
        if (colInputFiles.size() > kCounterLimit) {
            throw Failure(failure_number::kOverflow,
                          "Overflow: " + std::to_string(colInputFiles.size()) +
                              " input files chosen, more than the limit of " +
                              std::to_string(kCounterLimit));
        }
        bool blnAbort = false;
        std::size_t intProcessed = 0;
        const auto count = static_cast<int>(colInputFiles.size());
        int done = 0;
        std::string path;
        for (const auto& name : colInputFiles) {
            path.assign(strInputFolder).append(name);
            if (!progress.Progress(done++, count, path)) {
                blnAbort = true;
                break;
            }
            input = fsoFiles.OpenExistingFile(path, buffer);
            if (!input) {
                boxes.ShowMessage(messages::InputFileMissing(path));
                output->Close();
                return;
            }
            // An input that became the output only as the output was created, through a name
            // listed twice or a dangling link: reading it would read the run's own rows.
            if (input->identity() == output->identity()) {
                boxes.ShowMessage(messages::OutputIsInput(outputName));
                output->Close();
                return;
            }
            output->Append(name);
            const FileOutcome outcome = readStatistics(*input, path, *output, boxes);
            input.reset();
            if (outcome != FileOutcome::Taken) {
                output->DropRow();
                if (outcome == FileOutcome::Abort) {
                    blnAbort = true;
                    break;
                }
                continue;
            }
            ++intProcessed;
            output->EndRow();
        }
        output->Close();
        if (blnAbort) {
            boxes.ShowMessage(messages::ImportTerminated());
        } else if (intProcessed == colInputFiles.size()) {
            boxes.ShowMessage(messages::ImportCompleted(static_cast<int>(intProcessed)));
        } else {
            boxes.ShowMessage(
                messages::ImportErrors(static_cast<int>(colInputFiles.size() - intProcessed)));
        }
    });
}
