#include "platform/progress_dialog_win32.h"

#include <commctrl.h>

#include "platform/win32_text.h"

namespace {
constexpr wchar_t kClass[] = L"QuilletProgress";
constexpr int kCancelId = 200;  // not IDCANCEL: Escape and the close box go through WM_CLOSE
}  // namespace

Win32ProgressDialog::Win32ProgressDialog(HWND owner, Clock clock)
    : owner_(owner), pacing_(std::move(clock)) {}

Win32ProgressDialog::~Win32ProgressDialog() {
    if (window_ != nullptr) {
        ::EnableWindow(owner_, TRUE);
        ::DestroyWindow(window_);
    }
}

LRESULT CALLBACK Win32ProgressDialog::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Win32ProgressDialog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr &&
        (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(w) == kCancelId))) {
        self->cancelled_ = true;  // closing it is Cancel; the run ends it
        return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
}

void Win32ProgressDialog::create() {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClass;
    ::RegisterClassExW(&type);  // a second registration fails harmlessly
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT frame{0, 0, 380, 120};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT owner{};
    ::GetWindowRect(owner_, &owner);
    window_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kClass, L"Quillet", style, owner.left + 40,
                                owner.top + 40, frame.right - frame.left, frame.bottom - frame.top,
                                owner_, nullptr, instance, nullptr);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const auto font = static_cast<WPARAM>(::SendMessageW(owner_, WM_GETFONT, 0, 0));
    label_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFT, 12,
                               10, 356, 36, window_, nullptr, instance, nullptr);
    bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 12, 52, 356, 18,
                             window_, nullptr, instance, nullptr);
    const HWND cancel = ::CreateWindowExW(
        0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 288, 82, 80,
        26, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCancelId)), instance, nullptr);
    for (const HWND control : {label_, cancel}) {
        ::SendMessageW(control, WM_SETFONT, font, FALSE);
    }
    ::EnableWindow(owner_, FALSE);  // modal: nothing else of the window can be clicked
    ::ShowWindow(window_, SW_SHOW);
}

bool Win32ProgressDialog::Progress(int done, int total, const std::string& path) {
    const bool due = pacing_.due();
    if (cancelled_) {
        return false;
    }
    if (!due) {
        return true;
    }
    if (window_ == nullptr) {
        create();
    }
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, total);
    ::SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    ::SetWindowTextW(label_, wideOf(ProgressText(done, total, path)).c_str());
    // Repaints both windows and takes a click on Cancel.
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageW(window_, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return !cancelled_;
}
