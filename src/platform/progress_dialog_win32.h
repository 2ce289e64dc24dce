#pragma once

#include <chrono>

#include <windows.h>

#include "messages/progress.h"
#include "platform/win32_window.h"

/// Progress in a small window of its own, modal to the owner: a progress bar, the files done of
/// all and the current name, and Cancel. Paced as PacedProgress paces, as the Qt one; Cancel, or
/// closing it, stops the run. A window that cannot be made is a Failure, which ends the run.
class Win32ProgressDialog : public PacedProgress, private win32::MessageHandler {
public:
    explicit Win32ProgressDialog(HWND owner, Clock clock = std::chrono::steady_clock::now);
    ~Win32ProgressDialog() override;
    Win32ProgressDialog(const Win32ProgressDialog&) = delete;
    Win32ProgressDialog& operator=(const Win32ProgressDialog&) = delete;

    /// The dialog's window, while it is shown.
    HWND window() const { return window_.get(); }

private:
    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM w, LPARAM l) override;
    void create() override;
    void update(int done, int total, const std::string& text) override;
    void pumpEvents() override;
    bool cancelled() const override { return cancelled_; }

    HWND owner_;
    win32::UniqueWindow window_;
    HWND label_ = nullptr;
    HWND bar_ = nullptr;
    bool cancelled_ = false;
};
