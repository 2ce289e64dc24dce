/*
 * The Win32 main window, built from the form table. The constructor registers the class, sizes the
 * frame from the twip client area at the screen's DPI, and creates one child per table entry with
 * consecutive ids from kFirstId. It then stacks the children for tab order. controls_ stays
 * parallel to form::kControls, so an index found by name, by command id or by handle addresses
 * both. Clicks arrive as WM_COMMAND and go to handlers that pass their work to state_ through
 * RunHandler. run() pumps messages until WM_DESTROY posts the quit.
 */
#include "main_window/formatter_win32.h"

#include <cmath>

#include "platform/progress_dialog_win32.h"
#include "platform/win32_text.h"

namespace {

constexpr wchar_t kClass[] = L"QuilletFormatter";
// Control ids start past IDOK and IDCANCEL, which dialog keys send when no button is default.
constexpr int kFirstId = 100;
// A fixed frame with no sizing border and no maximize box, so the twip layout is never resized.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

std::wstring wide(std::string_view text) {
    return wideOf(std::string(text));
}

HFONT makeFont(double points, int dpi, bool title) {
    // A negative height asks for the character height in pixels: 8.25 points at 96 DPI is
    // lround(11.0), giving -11.
    const int height = -static_cast<int>(std::lround(points * dpi / 72));
    return ::CreateFontW(height, 0, 0, 0, title ? FW_BOLD : FW_NORMAL, title ? TRUE : FALSE, FALSE,
                         FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                         title ? L"Arial" : L"MS Shell Dlg");
}

// The busy cursor, for as long as a run works.
class BusyCursor {
public:
    // busy_ lets WM_SETCURSOR keep the wait cursor while the mouse moves; otherwise the class
    // arrow would replace it.
    explicit BusyCursor(bool& busy) : busy_(busy) {
        busy_ = true;
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
    ~BusyCursor() {
        busy_ = false;
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool& busy_;
};

}  // namespace

Win32Formatter::Win32Formatter(MessageService& boxes, CommonDialog& dialog)
    : boxes_(boxes), state_(boxes, dialog) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = instance;
    type.hIcon = ::LoadIconW(instance, L"IDI_ICON1");
    type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class background takes a system colour as its index plus one, cast to a brush.
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClass;
    ::RegisterClassExW(&type);  // a second window finds it registered

    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    dialogFont_ = makeFont(form::kDialogPoints, dpi, false);
    titleFont_ = makeFont(form::kTitlePoints, dpi, true);

    // At 96 DPI the client area is 9075*96/1440 = 605 by 3705*96/1440 = 247 pixels.
    // AdjustWindowRectEx then grows it by the caption and the border.
    RECT frame{0, 0, form::toPixels(form::kClientWidth, dpi),
               form::toPixels(form::kClientHeight, dpi)};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_CONTROLPARENT);
    // Passing this as the create parameter lets procedure store the pointer at WM_NCCREATE, before
    // CreateWindowExW returns.
    window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, kClass, wide(form::kTitle).c_str(), kStyle,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, this);
    ::SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_), FALSE);

    // Each id is kFirstId plus the table index, which WM_COMMAND subtracts to find the control.
    int id = kFirstId;
    for (const form::Control& made : form::kControls) {
        const wchar_t* kind = L"STATIC";
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD extended = 0;
        switch (made.kind) {
            case form::Kind::Label:
                // Right alignment wins over wrapping. A label that does not wrap is clipped on one
                // line.
                style |= SS_NOPREFIX | (made.align == form::Align::Right ? SS_RIGHT
                                        : made.wraps                     ? SS_LEFT
                                                                         : SS_LEFTNOWORDWRAP);
                break;
            case form::Kind::TextBox:
                kind = L"EDIT";
                style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
                extended = WS_EX_CLIENTEDGE;
                break;
            case form::Kind::Button:
                kind = L"BUTTON";
                style |= WS_TABSTOP | BS_PUSHBUTTON | (made.wraps ? BS_MULTILINE : 0);
                break;
        }
        const HWND child = ::CreateWindowExW(
            extended, kind, wide(made.caption).c_str(), style, form::toPixels(made.left, dpi),
            form::toPixels(made.top, dpi), form::toPixels(made.width, dpi),
            form::toPixels(made.height, dpi), window_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        ::SendMessageW(
            child, WM_SETFONT,
            reinterpret_cast<WPARAM>(made.font == form::Font::Title ? titleFont_ : dialogFont_),
            FALSE);
        // Pushed in table order, so controls_[i] is the window of kControls[i].
        controls_.push_back(child);
    }
    // Tab order is order from the top: the focus order first, then the labels, so that the input
    // box is also drawn over its label.
    HWND above = HWND_TOP;
    // Each placed window goes just below the one before it, so the first one placed is topmost and
    // first in tab order.
    const auto place = [&](HWND placed) {
        ::SetWindowPos(placed, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        above = placed;
    };
    for (const std::string_view name : form::kTabOrder) {
        place(control(name));
    }
    for (std::size_t i = 0; i < form::kControls.size(); ++i) {
        if (form::kControls[i].kind == form::Kind::Label) {
            place(controls_[i]);
        }
    }
    ::SetFocus(control(form::kTabOrder.front()));
}

Win32Formatter::~Win32Formatter() {
    // User data is cleared first, so messages sent during destruction find no object and get
    // default handling.
    if (::IsWindow(window_)) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        ::DestroyWindow(window_);
    }
    ::DeleteObject(dialogFont_);
    ::DeleteObject(titleFont_);
}

HWND Win32Formatter::control(std::string_view name) const {
    for (std::size_t i = 0; i < form::kControls.size(); ++i) {
        if (form::kControls[i].name == name) {
            return controls_[i];
        }
    }
    return nullptr;
}

int Win32Formatter::run() {
    ::ShowWindow(window_, SW_SHOWDEFAULT);
    ::SetFocus(control(form::kTabOrder.front()));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW handles Tab, Shift+Tab, Enter and Esc among the WS_TABSTOP children. A
        // message it takes is not dispatched again.
        if (!::IsDialogMessageW(window_, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage, 0 here.
    return static_cast<int>(message.wParam);
}

LRESULT CALLBACK Win32Formatter::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        const auto* created = reinterpret_cast<const CREATESTRUCTW*>(l);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    // Messages before WM_NCCREATE find no pointer and get default handling.
    auto* self = reinterpret_cast<Win32Formatter*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, w, l);
    }
    // Fills window_ while CreateWindowExW is still running, so handle can use it for messages sent
    // before that call returns.
    if (self->window_ == nullptr) {
        self->window_ = window;
    }
    return self->handle(message, w, l);
}

LRESULT Win32Formatter::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND: {
            // Control id 108 gives index 8, the cmdImport row. Other notifications and ids outside
            // the table fall through to DefWindowProcW.
            const int index = LOWORD(w) - kFirstId;
            if (HIWORD(w) != BN_CLICKED || index < 0 ||
                index >= static_cast<int>(form::kControls.size())) {
                break;
            }
            const std::string_view name = form::kControls[static_cast<std::size_t>(index)].name;
            if (name == "cmdBrowseInputFile") {
                browseInputFile();
            } else if (name == "cmdBrowseOutputFile") {
                browseOutputFile();
            } else if (name == "cmdImport") {
                generateOutput();
            } else if (name == "cmdExit") {
                exitProgram();
            }
            return 0;
        }
        // Only a handle found in controls_ gets its table colour. Every static gets the
        // button-face background and brush, matching the class background.
        case WM_CTLCOLORSTATIC: {
            const auto hdc = reinterpret_cast<HDC>(w);
            const auto label = reinterpret_cast<HWND>(l);
            for (std::size_t i = 0; i < controls_.size(); ++i) {
                if (controls_[i] == label) {
                    const std::uint32_t rgb = form::kControls[i].colour;
                    ::SetTextColor(hdc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
                }
            }
            ::SetBkColor(hdc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_SETCURSOR:
            if (busy_) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                // TRUE tells the system the cursor is set, so it does not put back the class
                // arrow.
                return TRUE;
            }
            break;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window_, message, w, l);
}

void Win32Formatter::browseInputFile() {
    RunHandler(boxes_, [this] {
        ::SetWindowTextW(control("txtInputFile"), wideOf(state_.browseInputFile()).c_str());
    });
}

void Win32Formatter::browseOutputFile() {
    RunHandler(boxes_, [this] {
        ::SetWindowTextW(control("txtOutputFile"), wideOf(state_.browseOutputFile()).c_str());
    });
}

void Win32Formatter::generateOutput() {
    RunHandler(boxes_, [this] {
        const BusyCursor busy(busy_);
        Win32ProgressDialog progress(window_);
        // The output path is read from the box's current text at each click.
        state_.generateOutput(textOfWindow(control("txtOutputFile")), progress);
    });
}

void Win32Formatter::exitProgram() {
    ::DestroyWindow(window_);  // the only window: the program ends with it
}
