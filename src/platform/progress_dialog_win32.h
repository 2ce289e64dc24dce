#pragma once

#include <chrono>
#include <functional>

#include <windows.h>

#include "messages/progress.h"

/// Progress in a small window of its own, modal to the owner: a progress bar, the files done of
/// all and the current name, and Cancel. As the Qt one: shown only once a run has lasted about a
/// second, repainted a few times a second; Cancel, or closing it, stops the run.
class Win32ProgressDialog : public ProgressSink {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kShowAfter{1000};
    static constexpr std::chrono::milliseconds kRepaintEvery{150};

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
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastPaint_;
    HWND window_ = nullptr;
    HWND label_ = nullptr;
    HWND bar_ = nullptr;
    bool cancelled_ = false;
};
