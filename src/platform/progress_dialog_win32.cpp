/*
 * Shows a run's progress in a small popup window owned by the given window. It is built on the
 * first paced update and holds a label, a progress bar and a Cancel button. The owner is disabled
 * while the popup is up and enabled again in the destructor. handle() turns WM_CLOSE or the Cancel
 * button into a flag that cancelled() reports. pumpEvents drains the thread's message queue, so
 * both windows repaint and a click arrives.
 */
#include "platform/progress_dialog_win32.h"

#include <commctrl.h>

#include "platform/win32_text.h"

namespace {
constexpr int kCancelId = 200;  // not IDCANCEL: Escape and the close box go through WM_CLOSE
}  // namespace

Win32ProgressDialog::Win32ProgressDialog(HWND owner, Clock clock)
    : PacedProgress(std::move(clock)), owner_(owner) {}

// The owner is disabled only by create(), so it is enabled again only when the window was made;
// otherwise it is left as it was.
Win32ProgressDialog::~Win32ProgressDialog() {
    if (window_ != nullptr) {
        ::EnableWindow(owner_, TRUE);
    }
}

std::optional<LRESULT> Win32ProgressDialog::handle(HWND /*window*/, UINT message, WPARAM w,
                                                   LPARAM /*l*/) {
    // Returning 0 for WM_CLOSE keeps the window from being destroyed; it stays until this object
    // goes.
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(w) == kCancelId)) {
        cancelled_ = true;  // closing it is Cancel; the run ends it
        return 0;
    }
    return std::nullopt;
}

void Win32ProgressDialog::create() {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);  // without it, the bar's creation fails and says why

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The size of the inside of the window; AdjustWindowRectEx grows it to the outer size for this
    // style. The window is placed 40 pixels right of and below the owner's top-left corner.
    RECT frame{0, 0, 380, 120};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT owner{};
    ::GetWindowRect(owner_, &owner);
    window_ = win32::createWindow({.style = style,
                                   .extendedStyle = WS_EX_DLGMODALFRAME,
                                   .title = "Quillet",
                                   .place = {owner.left + 40, owner.top + 40,
                                             frame.right - frame.left, frame.bottom - frame.top},
                                   .owner = owner_},
                                  *this);
    // The label and the button take the owner's font.
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(owner_, WM_GETFONT, 0, 0));
    label_ = win32::createControl(window(), {.style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFT,
                                             .place = {12, 10, 356, 36},
                                             .font = font});
    bar_ = win32::createControl(window(), {.type = PROGRESS_CLASSW, .place = {12, 52, 356, 18}});
    win32::createControl(window(), {.type = L"BUTTON",
                                    .text = "Cancel",
                                    .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                    .place = {288, 82, 80, 26},
                                    .id = kCancelId,
                                    .font = font});
    ::EnableWindow(owner_, FALSE);  // modal: nothing else of the window can be clicked
    ::ShowWindow(window(), SW_SHOW);
}

// total becomes the bar's upper bound and done its position, so 3 of 10 fills 30 percent.
void Win32ProgressDialog::update(int done, int total, const std::string& text) {
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, total);
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    ::SetWindowTextW(label_, wideOf(text).c_str());
}

void Win32ProgressDialog::pumpEvents() {
    // Repaints both windows and takes a click on Cancel.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessageW gives the popup dialog keyboard handling; a message it takes is not
        // dispatched again.
        if (!::IsDialogMessageW(window(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}
