#pragma once

#include <string>
#include <vector>

#include "generation/run_outcome.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "text_files/text_files.h"

/// The "Generate Output File" run: checks the choice, writes one row per statistics file into
/// the output file, asks what to do with a file whose first line is wrong, and ends with a
/// message that tells how it ended; nothing is thrown. Returns that ending as a value.
/// A path is strInputFolder + name. Progress is told before each file; a stop asked there ends
/// the run as a No answer does, before that file.
RunOutcome GenerateOutput(const std::vector<std::string>& colInputFiles,
                          const std::string& strInputFolder, const std::string& outputName,
                          const FileSystemObject& fsoFiles, MessageService& boxes,
                          ProgressSink& progress);
