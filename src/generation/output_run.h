#pragma once

#include <string>
#include <vector>

#include "generation/run_outcome.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "text_files/text_files.h"

/// What a run that does not complete (stopped, a missing file, a failure) leaves in the output.
enum class UnfinishedRun {
    KeepRows,    // the rows so far take the output's place, as the window's run does
    KeepOutput,  // an output that can be replaced stays as it was; one written in place cannot
};

/// The "Generate Output File" run: checks the choice, writes one row per statistics file into
/// the output file, asks what to do with a file whose first line is wrong, and ends with a
/// message that tells how it ended; nothing is thrown. Returns that ending as a value.
/// A path is strInputFolder + name. Progress is told before each file; a stop asked there ends
/// the run as a No answer does, before that file. Whatever `unfinished` says, an output that is
/// an input stays as it was.
RunOutcome GenerateOutput(const std::vector<std::string>& colInputFiles,
                          const std::string& strInputFolder, const std::string& outputName,
                          const FileSystemObject& fsoFiles, MessageService& boxes,
                          ProgressSink& progress,
                          UnfinishedRun unfinished = UnfinishedRun::KeepRows);
