#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "file_choice/common_dialog.h"
#include "main_window/form.h"
#include "main_window/progress_pacing.h"
#include "main_window/window_flow.h"
#include "messages/messages.h"
#include "win32/window.h"

/// Quillet's one window over the Windows API, built from the same table as the Qt window and
/// calling the same core. Messages and file dialogs go through the services it is given.
// cppcheck-suppress ctuOneDefinitionRuleViolation ; each build has one front, so one Formatter
class Formatter : private win32::MessageHandler, private WindowView {
public:
    /// Makes the window, hidden; throws a Failure with the system's reason when it cannot. A
    /// run's progress window keeps the time by progressClock.
    Formatter(MessageService& boxes, CommonDialog& dialog,
              PacedProgress::Clock progressClock = std::chrono::steady_clock::now);

    HWND window() const { return window_.get(); }
    /// The control the table names so.
    HWND control(std::string_view name) const;
    const std::vector<std::string>& inputFiles() const { return flow_.state().inputFiles(); }
    /// Shows the window and runs its messages, dialog keys included, until it closes.
    int run();

private:
    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM w, LPARAM l) override;
    void makeControls(int dpi);
    void layOut(int dpi);
    void orderControls();
    std::optional<LRESULT> colourLabel(HDC hdc, HWND label) const;
    void describeControls() const;
    void setInputText(const std::string& text) override;
    void setOutputText(const std::string& text) override;
    std::string outputText() const override;
    void whileBusy(const std::function<void(ProgressSink&)>& run) override;
    void exitProgram() override;
    /// Files dropped from Explorer: on the output box its one file, elsewhere the input selection.
    void dropFiles(HDROP drop);
    /// What Enter does: presses the button that has the focus, if one has it.
    void pressFocusedButton();

    // First made, last gone: the screen readers' descriptions are COM's.
    win32::ComApartment com_;
    MessageService& boxes_;
    WindowFlow flow_;
    PacedProgress::Clock progressClock_;
    win32::FocusKeeper focus_;
    // The fonts outlive the window that draws with them.
    win32::UniqueFont dialogFont_;
    win32::UniqueFont titleFont_;
    win32::UniqueWindow window_;
    std::vector<HWND> controls_;  // in the table's order; the window owns them
    HWND txtInputFile = nullptr;
    HWND txtOutputFile = nullptr;
    bool busy_ = false;
};
