/*
 * Makes the program's windows, controls and fonts, reads the screen's DPI, and throws a Failure
 * with the system's own text whenever the system refuses. Every window from createWindow is of one
 * class, registered on first use, whose procedure route hands each message to the MessageHandler
 * given at creation; the handler's pointer lives in the window's user data, and any message it
 * leaves unanswered goes to DefWindowProcW. WindowDestroyer clears that pointer before destroying,
 * so a handler being torn down gets no more messages. FocusKeeper gives the focus back to the
 * remembered child on reactivation, and ComApartment brackets the COM use of describeControls.
 */
#include "win32/window.h"

#include <cmath>

#include <initguid.h>  // the annotation service's ids, defined here
#include <oleacc.h>

#include "messages/messages.h"
#include "system/utf16_win32.h"

namespace win32 {

namespace {

constexpr wchar_t kClass[] = L"QuilletWindow";

// Every window of ours answers through this: the handler given at creation arrives with
// WM_NCCREATE, the first message that can carry it, and is forgotten with WM_NCDESTROY.
LRESULT CALLBACK route(HWND window, UINT message, WPARAM w, LPARAM l) {
    // lpCreateParams is the &handler that createWindow passed to CreateWindowExW; messages that
    // come before WM_NCCREATE find no pointer and go straight to DefWindowProcW.
    if (message == WM_NCCREATE) {
        const auto* created = reinterpret_cast<const CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* handler = reinterpret_cast<MessageHandler*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    const std::optional<LRESULT> answer =
        handler != nullptr ? handler->handle(window, message, w, l) : std::nullopt;
    // Cleared only after the handler has seen WM_NCDESTROY, the last message a window gets.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return answer ? *answer : ::DefWindowProcW(window, message, w, l);
}

void registerClass() {
    // Once a process: a second registration of the class would fail.
    static const ATOM kRegistered = [] {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = route;
        type.hInstance = instance;
        type.hIcon = ::LoadIconW(instance, L"IDI_ICON1");  // none in some tests' programs
        type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        type.lpszClassName = kClass;
        const ATOM atom = ::RegisterClassExW(&type);
        if (atom == 0) {
            throwLastError("Cannot register the window class");
        }
        return atom;
    }();
    static_cast<void>(kRegistered);
}

}  // namespace

// Read first, before any other call can overwrite the thread's last error.
void throwLastError(const char* what) {
    const DWORD error = ::GetLastError();
    throw Failure(failure_number::kInternalError, std::string(what) + ": " + systemTextOf(error));
}

void WindowDestroyer::operator()(HWND window) const {
    // The window may be gone already, for example destroyed by its owner or by DestroyWindow
    // elsewhere.
    if (::IsWindow(window)) {
        // Its owner is going: the handler may be half gone already.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        ::DestroyWindow(window);
    }
}

UniqueWindow createWindow(const WindowLook& look, MessageHandler& handler) {
    registerClass();
    const std::wstring title = wideOf(look.title);
    // The handler must outlive the window, or be cut off by WindowDestroyer, since route reads it
    // for every message.
    const HWND made =
        ::CreateWindowExW(look.extendedStyle, kClass, title.c_str(), look.style, look.place.left,
                          look.place.top, look.place.width, look.place.height, look.owner, nullptr,
                          ::GetModuleHandleW(nullptr), &handler);
    if (made == nullptr) {
        throwLastError("Cannot create the window");
    }
    return UniqueWindow(made);
}

HWND createControl(HWND parent, const ControlLook& look) {
    const std::wstring text = wideOf(look.text);
    const HWND made =
        ::CreateWindowExW(look.extendedStyle, look.type, text.c_str(), look.style, look.place.left,
                          look.place.top, look.place.width, look.place.height, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(look.id)),
                          ::GetModuleHandleW(nullptr), nullptr);
    if (made == nullptr) {
        throwLastError("Cannot create a control of the window");
    }
    if (look.font != nullptr) {
        ::SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(look.font), FALSE);
    }
    return made;
}

UniqueFont createFont(const wchar_t* face, double points, int dpi, FontStyle style) {
    const bool boldItalic = style == FontStyle::BoldItalic;
    // GDI reads a negative height as the character height in pixels: 8 points at 96 dpi is 8 × 96
    // / 72 = 10.67, rounded to 11, so -11.
    const int height = -static_cast<int>(std::lround(points * dpi / 72));
    const HFONT made =
        ::CreateFontW(height, 0, 0, 0, boldItalic ? FW_BOLD : FW_NORMAL, boldItalic ? TRUE : FALSE,
                      FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
    if (made == nullptr) {
        throwLastError("Cannot create the window's font");
    }
    return UniqueFont(made);
}

int screenDpi() {
    const ScreenDc screen(::GetDC(nullptr));
    if (!screen) {
        throwLastError("Cannot read the screen's resolution");
    }
    return ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int windowDpi(HWND window) {
    // Windows 10 1607 and later; looked up, so that an older system still starts the program.
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    const auto call = reinterpret_cast<GetDpiForWindowCall>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
    // A null window, an older system without the call, or a result of 0 all fall back to the
    // screen's DPI.
    const UINT dpi = call != nullptr && window != nullptr ? call(window) : 0;
    return dpi != 0 ? static_cast<int>(dpi) : screenDpi();
}

SIZE dialogBaseUnits(HFONT font) {
    const ScreenDc screen(::GetDC(nullptr));
    if (!screen) {
        throwLastError("Cannot measure the window's font");
    }
    const HGDIOBJ before = ::SelectObject(screen.get(), font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen.get(), &metrics);
    constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent{};
    ::GetTextExtentPoint32W(screen.get(), kAlphabet, 52, &extent);
    ::SelectObject(screen.get(), before);
    // The rounding is the dialog manager's own.
    return {(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

std::optional<LRESULT> FocusKeeper::handle(HWND window, UINT message, WPARAM w) {
    if (message != WM_ACTIVATE) {
        return std::nullopt;
    }
    // Only a child of this window is remembered, and returning nothing lets DefWindowProcW handle
    // the deactivation as usual.
    if (LOWORD(w) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window, focus)) {
            saved_ = focus;
        }
        return std::nullopt;
    }
    if (HIWORD(w) != 0 || saved_ == nullptr || !::IsChild(window, saved_)) {
        return std::nullopt;  // minimised, or nothing to give it back to: the system's way
    }
    ::SetFocus(saved_);
    // Answering 0 skips DefWindowProcW, which would otherwise set the focus to the window itself.
    return 0;
}

ComApartment::ComApartment()
    : joined_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    if (joined_) {
        ::CoUninitialize();
    }
}

std::string textOfWindow(HWND window) {
    // One more for the terminator; GetWindowTextW returns the count copied without it, and the
    // resize keeps just that many.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return utf8Of(text);
}

bool describeControls(const std::vector<std::pair<HWND, std::string>>& descriptions) {
    IAccPropServices* made = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&made)))) {
        return false;
    }
    const ComOwner<IAccPropServices> services(made);
    bool described = true;
    for (const auto& [control, description] : descriptions) {
        // The call comes before the && so every control is tried even after a failure, and the
        // result is false if any of them failed.
        described = SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                       CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                                       wideOf(description).c_str())) &&
                    described;
    }
    return described;
}

}  // namespace win32
