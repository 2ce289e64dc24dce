#pragma once

#include <functional>
#include <string>
#include <vector>

#include "file_choice/common_dialog.h"
#include "main_window/form.h"
#include "main_window/window_state.h"
#include "messages/messages.h"
#include "messages/progress.h"

/// What a front's window gives the flow that both fronts share: its two text boxes, its progress
/// window, and the end of the program.
class WindowView {
public:
    virtual ~WindowView() = default;
    virtual void setInputText(const std::string& text) = 0;
    virtual void setOutputText(const std::string& text) = 0;
    virtual std::string outputText() const = 0;
    /// Calls `run` with the front's progress window, the mouse showing busy meanwhile.
    virtual void whileBusy(const std::function<void(ProgressSink&)>& run) = 0;
    virtual void exitProgram() = 0;
};

/// Where files were dropped: on the output box, or anywhere else on the window.
enum class DropTarget { Input, Output };

/// What the window's buttons and drops do, the same in every front: each handler in its frame,
/// and a box set from what the window's state gives.
class WindowFlow {
public:
    /// Keeps `view`, which must outlive it, without calling it yet.
    WindowFlow(MessageService& boxes, CommonDialog& dialog, WindowView& view)
        : boxes_(boxes), state_(boxes, dialog), view_(view) {}

    /// What the button the table gives `action` does when it is pressed.
    void perform(form::Action action);
    /// Files dropped on the window, by full path.
    void drop(const std::vector<std::string>& paths, DropTarget target);

    const WindowState& state() const { return state_; }

private:
    MessageService& boxes_;
    WindowState state_;
    WindowView& view_;
};
