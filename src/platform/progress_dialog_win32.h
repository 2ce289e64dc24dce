#pragma once

#include <chrono>
#include <functional>

#include <windows.h>

#include "messages/progress.h"

/// Progress in a small window of its own, modal to the owner: a progress bar, the files done of
/// all and the current name, and Cancel. Paced by ProgressPacing, as the Qt one; Cancel, or
/// closing it, stops the run.
class Win32ProgressDialog : public ProgressSink {
public:
    using Clock = ProgressPacing::Clock;

    explicit Win32ProgressDialog(HWND owner, Clock clock = std::chrono::steady_clock::now);
    ~Win32ProgressDialog() override;
    Win32ProgressDialog(const Win32ProgressDialog&) = delete;
    Win32ProgressDialog& operator=(const Win32ProgressDialog&) = delete;

    bool Progress(int done, int total, const std::string& path) override;
    /// The dialog's window, while it is shown.
    HWND window() const { return window_; }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void create();

    HWND owner_;
    ProgressPacing pacing_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND bar_ = nullptr;
    bool cancelled_ = false;
};
