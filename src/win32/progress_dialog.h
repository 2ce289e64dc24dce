#pragma once

#include <chrono>
#include <optional>

#include <windows.h>

#include "main_window/progress_pacing.h"
#include "system/open_pacing.h"
#include "win32/window.h"

/// The progress window's font and where its parts go in its client area, in pixels, on a screen
/// of the given dots per inch: laid out in dialog units of the dialog font, as a dialog template
/// is, so that it grows with the screen and its text.
struct ProgressLook {
    win32::UniqueFont font;
    SIZE client{};
    RECT count{};  // "2 of 6 files"
    RECT path{};   // the next file, shortened in its middle when it is too long
    RECT bar{};
    RECT cancel{};
};
/// The look at dpi. Throws a Failure when the system has no font to give.
ProgressLook progressLook(int dpi);

/// Progress in a small window of its own, modal to the owner, with the owner's icon: a progress
/// bar, the files done of all and the current name, and Cancel. Paced as PacedProgress paces, as
/// the Qt one; Cancel, Escape or closing it stops the run, and so does the program's end (a
/// WM_QUIT), which goes on to the program's own loop. It goes as the run ends, before the last
/// message. A window that cannot be made is a Failure, which ends the run.
class Win32ProgressDialog : public PacedProgress, private win32::MessageHandler {
public:
    explicit Win32ProgressDialog(HWND owner, Clock clock = std::chrono::steady_clock::now);
    ~Win32ProgressDialog() override;
    Win32ProgressDialog(const Win32ProgressDialog&) = delete;
    Win32ProgressDialog& operator=(const Win32ProgressDialog&) = delete;

    /// The dialog's window, while it is shown.
    HWND window() const { return window_.get(); }
    void runEnded() override { close(); }

private:
    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM w, LPARAM l) override;
    void create() override;
    void makeControls(const ProgressLook& look);
    void update(int done, int total, const std::string& text) override;
    void pumpEvents() override;
    void pumpQuietly() override;
    /// Whether `message` ends the program: then the run stops, and the quit is posted again.
    bool passedOnQuit(const MSG& message);
    bool cancelled() const override { return cancelled_; }
    void close();

    HWND owner_;
    // The font outlives the window that draws with it.
    win32::UniqueFont font_;
    win32::UniqueWindow window_;
    win32::FocusKeeper focus_;
    HWND count_ = nullptr;
    HWND path_ = nullptr;
    HWND bar_ = nullptr;
    bool cancelled_ = false;
    std::optional<OpenPacing::HoldOff> holdOff_;  // from a repaint to the end of its events
};
