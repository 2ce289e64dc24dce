#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "main_window/form.h"
#include "main_window/window_state.h"
#include "messages/messages.h"
#include "platform/file_dialog.h"

/// Quillet's one window over the Windows API, built from the same table as the Qt window and
/// calling the same core. Messages and file dialogs go through the services it is given.
class Win32Formatter {
public:
    Win32Formatter(MessageService& boxes, CommonDialog& dialog);
    ~Win32Formatter();
    Win32Formatter(const Win32Formatter&) = delete;
    Win32Formatter& operator=(const Win32Formatter&) = delete;

    HWND window() const { return window_; }
    /// The control the table names so.
    HWND control(std::string_view name) const;
    const std::vector<std::string>& inputFiles() const { return state_.inputFiles(); }
    /// Shows the window and runs its messages, dialog keys included, until it closes.
    int run();

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle(UINT message, WPARAM w, LPARAM l);
    void browseInputFile();
    void browseOutputFile();
    void generateOutput();
    void exitProgram();

    MessageService& boxes_;
    WindowState state_;
    HWND window_ = nullptr;
    std::vector<HWND> controls_;  // in the table's order
    HFONT dialogFont_ = nullptr;
    HFONT titleFont_ = nullptr;
    bool busy_ = false;
};
