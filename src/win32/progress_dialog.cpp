#include "win32/progress_dialog.h"

#include <commctrl.h>

#include "system/open_pacing.h"
#include "system/utf16_win32.h"

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// The face and size a dialog template names for the shell's dialogs.
constexpr double kFontPoints = 8;

// A dialog template's rectangle, in dialog units, as pixels of a font with these base units.
RECT fromDialogUnits(SIZE units, int left, int top, int width, int height) {
    const auto across = [&](int x) { return ::MulDiv(x, units.cx, 4); };
    const auto down = [&](int y) { return ::MulDiv(y, units.cy, 8); };
    return {across(left), down(top), across(left + width), down(top + height)};
}

win32::Place placeOf(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// The icons the owner shows, its own or its class's: the program's, in the program.
HICON iconOf(HWND owner, WPARAM which) {
    auto* const set = reinterpret_cast<HICON>(::SendMessageW(owner, WM_GETICON, which, 0));
    if (set != nullptr) {
        return set;
    }
    return reinterpret_cast<HICON>(
        ::GetClassLongPtrW(owner, which == ICON_BIG ? GCLP_HICON : GCLP_HICONSM));
}

}  // namespace

ProgressLook progressLook(int dpi) {
    ProgressLook look{
        .font = win32::createFont(L"MS Shell Dlg", kFontPoints, dpi, win32::FontStyle::Regular)};
    const SIZE units = win32::dialogBaseUnits(look.font.get());
    // Seven units of margin and a 50 by 14 button, as the system's own dialogs have.
    const RECT client = fromDialogUnits(units, 0, 0, 240, 68);
    look.client = {client.right, client.bottom};
    look.count = fromDialogUnits(units, 7, 7, 226, 8);
    look.path = fromDialogUnits(units, 7, 17, 226, 8);
    look.bar = fromDialogUnits(units, 7, 30, 226, 10);
    look.cancel = fromDialogUnits(units, 183, 47, 50, 14);
    return look;
}

Win32ProgressDialog::Win32ProgressDialog(HWND owner, Clock clock)
    : PacedProgress(std::move(clock)), owner_(owner) {}

Win32ProgressDialog::~Win32ProgressDialog() {
    close();
}

void Win32ProgressDialog::close() {
    if (window_ != nullptr) {
        // The owner first, so that it, and not some other program, is active once this goes.
        ::EnableWindow(owner_, TRUE);
        window_.reset();
    }
}

std::optional<LRESULT> Win32ProgressDialog::handle(HWND window, UINT message, WPARAM w,
                                                   LPARAM /*l*/) {
    if (const auto answer = focus_.handle(window, message, w)) {
        return answer;
    }
    // Cancel and Escape both come as IDCANCEL; the close box and Alt+F4 as WM_CLOSE.
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(w) == IDCANCEL)) {
        cancelled_ = true;  // the run ends it
        return 0;
    }
    return std::nullopt;
}

void Win32ProgressDialog::create() {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);  // without it, the bar's creation fails and says why

    ProgressLook look = progressLook(win32::windowDpi(owner_));
    RECT frame{0, 0, look.client.cx, look.client.cy};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
    RECT owner{};
    ::GetWindowRect(owner_, &owner);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    window_ =
        win32::createWindow({.style = kStyle,
                             .extendedStyle = kExtendedStyle,
                             .title = "Quillet",
                             .place = {(owner.left + owner.right - width) / 2,
                                       (owner.top + owner.bottom - height) / 2, width, height},
                             .owner = owner_},
                            *this);
    font_ = std::move(look.font);
    // A modal frame shows only the icons it is given.
    ::SendMessageW(window(), WM_SETICON, ICON_BIG,
                   reinterpret_cast<LPARAM>(iconOf(owner_, ICON_BIG)));
    ::SendMessageW(window(), WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(iconOf(owner_, ICON_SMALL)));
    makeControls(look);
    ::ShowWindow(window(), SW_SHOW);
    // Only now, once the owner has kept its focus for when it is active again.
    ::EnableWindow(owner_, FALSE);
}

void Win32ProgressDialog::makeControls(const ProgressLook& look) {
    constexpr DWORD kLabel = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP;
    count_ = win32::createControl(
        window(), {.style = kLabel, .place = placeOf(look.count), .font = font_.get()});
    path_ = win32::createControl(
        window(),
        {.style = kLabel | SS_PATHELLIPSIS, .place = placeOf(look.path), .font = font_.get()});
    bar_ = win32::createControl(window(), {.type = PROGRESS_CLASSW, .place = placeOf(look.bar)});
    focus_.keep(
        win32::createControl(window(), {.type = L"BUTTON",
                                        .text = "Cancel",
                                        .style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                        .place = placeOf(look.cancel),
                                        .id = IDCANCEL,
                                        .font = font_.get()}));
}

void Win32ProgressDialog::update(int done, int total, const std::string& text) {
    // Its calls would otherwise wait behind every open queued before them (Wine); held on
    // through the events that follow, so that no open starts between the two.
    holdOff_.emplace(OpenPacing::process());
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, total);
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    const auto lineEnd = text.find('\n');
    ::SetWindowTextW(count_, wideOf(text.substr(0, lineEnd)).c_str());
    ::SetWindowTextW(path_,
                     wideOf(lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1)).c_str());
}

bool Win32ProgressDialog::passedOnQuit(const MSG& message) {
    if (message.message != WM_QUIT) {
        return false;
    }
    // The program is ending (its window closed): the run stops as Cancel stops it, and the quit
    // goes on to the loop that ends the program, which would otherwise wait on with no window.
    ::PostQuitMessage(static_cast<int>(message.wParam));
    cancelled_ = true;
    return true;
}

void Win32ProgressDialog::pumpQuietly() {
    // Repaints, and answers what is sent from elsewhere, such as a screen reader's questions;
    // the user's input waits for the window that can stop the run. Bounded: a window that never
    // validates what it paints would be painted for ever.
    constexpr int kMostMessages = 64;
    constexpr UINT kQuiet = PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE;
    const OpenPacing::HoldOff holdOff(OpenPacing::process());
    MSG message;
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, 0, 0, kQuiet); ++i) {
        if (passedOnQuit(message)) {  // not promised to stay behind the filter
            return;
        }
        ::DispatchMessageW(&message);
    }
}

void Win32ProgressDialog::pumpEvents() {
    // Repaints both windows and takes Cancel, Escape and the close box.
    if (!holdOff_) {
        holdOff_.emplace(OpenPacing::process());
    }
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (passedOnQuit(message)) {
            break;
        }
        if (!::IsDialogMessageW(window(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    holdOff_.reset();
}
