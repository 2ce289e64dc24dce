/*
 * Maps each form action and each drop onto the window state, then writes what the state gives back
 * into the view's boxes. Every step but exit runs inside runHandler, so a thrown failure becomes a
 * message box instead of leaving through the event loop.
 */
#include "main_window/window_flow.h"

void WindowFlow::perform(form::Action action) {
    switch (action) {
        case form::Action::BrowseInputFile:
            runHandler(boxes_, [this] {
                if (const auto text = state_.browseInputFile()) {
                    view_.setInputText(*text);
                }
            });
            break;
        case form::Action::BrowseOutputFile:
            runHandler(boxes_, [this] {
                if (const auto text = state_.browseOutputFile()) {
                    view_.setOutputText(*text);
                }
            });
            break;
        case form::Action::GenerateOutput:
            runHandler(boxes_, [this] {
                // The run gets the front's progress window, and the output name is read from the
                // box at the click, so a name typed after Browse counts.
                view_.whileBusy([this](ProgressSink& progress) {
                    state_.generateOutput(view_.outputText(), progress);
                });
            });
            break;
        // Exit is not wrapped in runHandler, so whatever the view does here is not turned into a
        // message.
        case form::Action::ExitProgram:
            view_.exitProgram();
            break;
        case form::Action::None:
            break;
    }
}

void WindowFlow::drop(const std::vector<std::string>& paths, DropTarget target) {
    // Capturing by reference holds because runHandler calls the body before drop returns, while
    // paths and target are still alive.
    runHandler(boxes_, [&] {
        if (target == DropTarget::Output) {
            if (const auto path = state_.dropOutputFile(paths)) {
                view_.setOutputText(*path);
            }
        } else if (const auto text = state_.dropInputFiles(paths)) {
            view_.setInputText(*text);
        }
    });
}
