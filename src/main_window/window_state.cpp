#include "main_window/window_state.h"

#include "file_choice/input_choice.h"
#include "file_choice/output_choice.h"
#include "generation/output_run.h"

WindowState::WindowState(MessageService& boxes, CommonDialog& dialog)
    : boxes_(boxes), CommonDialog1(dialog) {}

std::string WindowState::browseInputFile() {
    // Emptied first: a cancelled or failed choice leaves no selection behind.
    colInputFiles.clear();
    InputChoice choice = chooseInputFiles(CommonDialog1);
    colInputFiles = std::move(choice.names);
    strInputFolder = std::move(choice.folder);
    return std::move(choice.boxText);
}

std::string WindowState::browseOutputFile() {
    return chooseOutputFile(CommonDialog1);
}

void WindowState::generateOutput(const std::string& outputName, ProgressSink& progress) {
    GenerateOutput(colInputFiles, strInputFolder, outputName, fsoFiles, boxes_, progress);
}
