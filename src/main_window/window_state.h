#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_choice/common_dialog.h"
#include "file_choice/input_choice.h"
#include "messages/messages.h"
#include "messages/progress.h"
#include "text_files/text_files.h"

/// What a Quillet window holds for its whole life, and what its three working buttons do with
/// it, whatever toolkit draws the window. Failures are thrown: each front runs these in its
/// handler frame, around what it shows.
class WindowState {
public:
    WindowState(MessageService& boxes, CommonDialog& dialog);
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;

    // While a run works, every action below does nothing, without a word: the run reads the
    // selection in place, and its windows take events that a screen reader or a drop may bring.

    /// "Browse..." beside the input box: replaces the input selection; gives the box's text.
    std::optional<std::string> browseInputFile();
    /// "Browse..." beside the output box: gives the output box's text.
    std::optional<std::string> browseOutputFile();
    /// Files dropped on the window, by full path: replaces the input selection as choosing them
    /// in the open dialog would, and gives the box's text. When one is not a file: nothing, after
    /// a message, and the selection stays as it was.
    std::optional<std::string> dropInputFiles(const std::vector<std::string>& paths);
    /// Files dropped on the output box: the one file's full path, for the box. Several, or one
    /// that is not a file: nothing, after a message.
    std::optional<std::string> dropOutputFile(const std::vector<std::string>& paths);
    /// "Generate Output File", on the output box's text at the click.
    void generateOutput(const std::string& outputName, ProgressSink& progress);

    const std::vector<std::string>& inputFiles() const { return colInputFiles; }
    const std::string& inputFolder() const { return strInputFolder; }

private:
    /// Makes a choice the input selection; gives the box's text.
    std::string take(InputChoice choice);

    MessageService& boxes_;
    CommonDialog& CommonDialog1;
    std::vector<std::string> colInputFiles;
    std::string strInputFolder;
    FileSystemObject fsoFiles;
    bool running_ = false;
};
