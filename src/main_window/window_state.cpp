/*
 * Keeps the input selection, as names and their folder, and turns each button or drop into a
 * change of it or a run over it. While running_ is set, each action returns nullopt or returns at
 * once, without a message. Only generateOutput raises running_, and only for the length of the
 * GenerateOutput call. Refused drops show a message and give nullopt, and accepted choices go
 * through take, which stores the names and folder and hands back the box text.
 */
#include "main_window/window_state.h"

#include "file_choice/dropped_files.h"
#include "file_choice/output_choice.h"
#include "generation/output_run.h"

namespace {

// Raised for as long as a run works, whichever way it ends.
class Raised {
public:
    // The flag is set to false on destruction rather than restored to what it was before.
    explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
    ~Raised() { flag_ = false; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    bool& flag_;
};

}  // namespace

WindowState::WindowState(MessageService& boxes, CommonDialog& dialog)
    : boxes_(boxes), CommonDialog1(dialog) {}

std::optional<std::string> WindowState::browseInputFile() {
    if (running_) {
        return std::nullopt;
    }
    // Emptied first: a cancelled or failed choice leaves no selection behind.
    colInputFiles.clear();
    // If chooseInputFiles throws, for example on a cancelled dialog, take is never reached and the
    // cleared selection stays empty.
    return take(chooseInputFiles(CommonDialog1));
}

std::optional<std::string> WindowState::dropInputFiles(const std::vector<std::string>& paths) {
    if (running_) {
        return std::nullopt;
    }
    if (const auto refused = firstNonFile(paths)) {
        boxes_.ShowMessage(messages::droppedNotAFile(*refused));
        return std::nullopt;
    }
    // Not emptied first: a refused drop leaves the selection the user had.
    return take(droppedChoice(paths));
}

std::optional<std::string> WindowState::dropOutputFile(const std::vector<std::string>& paths) {
    // An empty drop gives nothing, and shows no message.
    if (running_ || paths.empty()) {
        return std::nullopt;
    }
    if (paths.size() > 1) {
        // For example, three files dropped on the output box show the message with the count 3.
        boxes_.ShowMessage(messages::droppedSeveralOutputs(static_cast<int>(paths.size())));
        return std::nullopt;
    }
    if (const auto refused = firstNonFile(paths)) {
        boxes_.ShowMessage(messages::droppedNotAFile(*refused));
        return std::nullopt;
    }
    // The path is returned as it is, and nothing here stores it; generateOutput later gets the
    // output name from the box.
    return paths.front();
}

std::string WindowState::take(InputChoice choice) {
    colInputFiles = std::move(choice.names);
    strInputFolder = std::move(choice.folder);
    return std::move(choice.boxText);
}

std::optional<std::string> WindowState::browseOutputFile() {
    if (running_) {
        return std::nullopt;
    }
    return chooseOutputFile(CommonDialog1);
}

void WindowState::generateOutput(const std::string& outputName, ProgressSink& progress) {
    if (running_) {
        return;
    }
    const Raised running(running_);
    // The run reads colInputFiles and strInputFolder in place; the guards above keep them
    // unchanged until Raised lowers the flag.
    GenerateOutput(colInputFiles, strInputFolder, outputName, fsoFiles, boxes_, progress,
                   UnfinishedRun::KeepRows);
}
