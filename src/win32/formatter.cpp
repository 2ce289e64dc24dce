#include "win32/formatter.h"

#include <utility>

#include "system/utf16_win32.h"
#include "win32/progress_dialog.h"

namespace {

// Control ids start past IDOK and IDCANCEL, which dialog keys send when no button is default.
constexpr int kFirstId = 100;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The busy cursor, for as long as a run works.
class BusyCursor {
public:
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

// The pictures of the title bar and the task switcher, in the sizes this screen shows them at;
// none where the program carries no icon.
void setIcons(HWND window) {
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    for (const auto& [which, metric] :
         {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
        const int size = ::GetSystemMetrics(metric);
        // Shared: the system frees them, and the sizes are the system's own.
        const HANDLE icon = ::LoadImageW(instance, L"IDI_ICON1", IMAGE_ICON, size, size, LR_SHARED);
        if (icon != nullptr) {
            ::SendMessageW(window, WM_SETICON, which, reinterpret_cast<LPARAM>(icon));
        }
    }
}

struct DropFinisher {
    void operator()(HDROP drop) const { ::DragFinish(drop); }
};
using UniqueDrop = std::unique_ptr<std::remove_pointer_t<HDROP>, DropFinisher>;

// Every dropped item's full path, in the drop's order.
std::vector<std::string> droppedPaths(HDROP drop) {
    std::vector<std::string> paths;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(utf8Of(path));
    }
    return paths;
}

win32::Place fromTwips(const form::Control& made, int dpi) {
    return {form::toPixels(made.left, dpi), form::toPixels(made.top, dpi),
            form::toPixels(made.width, dpi), form::toPixels(made.height, dpi)};
}

win32::ControlLook lookOf(const form::Control& made, int dpi) {
    win32::ControlLook look{.text = std::string(made.caption),
                            .style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                            .place = fromTwips(made, dpi)};
    switch (made.kind) {
        case form::Kind::Label:
            look.style |= SS_NOPREFIX | (made.align == form::Align::Right ? SS_RIGHT
                                         : made.wraps                     ? SS_LEFT
                                                                          : SS_LEFTNOWORDWRAP);
            break;
        case form::Kind::TextBox:
            look.type = L"EDIT";
            look.style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
            look.extendedStyle = WS_EX_CLIENTEDGE;
            break;
        case form::Kind::Button:
            look.type = L"BUTTON";
            look.style |= WS_TABSTOP | BS_PUSHBUTTON | (made.wraps ? BS_MULTILINE : 0);
            break;
    }
    return look;
}

}  // namespace

Formatter::Formatter(MessageService& boxes, CommonDialog& dialog,
                     PacedProgress::Clock progressClock)
    : boxes_(boxes), flow_(boxes, dialog, *this), progressClock_(std::move(progressClock)) {
    const int dpi = win32::screenDpi();
    dialogFont_ =
        win32::createFont(L"MS Shell Dlg", form::kDialogPoints, dpi, win32::FontStyle::Regular);
    titleFont_ = win32::createFont(L"Arial", form::kTitlePoints, dpi, win32::FontStyle::BoldItalic);
    RECT frame{0, 0, form::toPixels(form::kClientWidth, dpi),
               form::toPixels(form::kClientHeight, dpi)};
    ::AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_CONTROLPARENT);
    window_ = win32::createWindow(
        {.style = kStyle,
         .extendedStyle = WS_EX_CONTROLPARENT,
         .title = std::string(form::kTitle),
         .place = {.width = frame.right - frame.left, .height = frame.bottom - frame.top}},
        *this);
    ::SendMessageW(window(), WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont_.get()), FALSE);
    setIcons(window());
    makeControls(dpi);
    orderControls();
    txtInputFile = control("txtInputFile");
    txtOutputFile = control("txtOutputFile");
    // Text of any length, as the user types or pastes it; the default stops at 32767.
    for (const HWND box : {txtInputFile, txtOutputFile}) {
        ::SendMessageW(box, EM_SETLIMITTEXT, 0, 0);
    }
    focus_.keep(control(form::kTabOrder.front()));
    ::DragAcceptFiles(window(), TRUE);
    describeControls();
    ::SetFocus(control(form::kTabOrder.front()));
}

// Everything the window's size depends on, made again at another DPI: a moved window stays as
// sharp and as large to the eye on every monitor. The old fonts go once no control draws with them.
void Formatter::layOut(int dpi) {
    win32::UniqueFont dialogFont =
        win32::createFont(L"MS Shell Dlg", form::kDialogPoints, dpi, win32::FontStyle::Regular);
    win32::UniqueFont titleFont =
        win32::createFont(L"Arial", form::kTitlePoints, dpi, win32::FontStyle::BoldItalic);
    ::SendMessageW(window(), WM_SETFONT, reinterpret_cast<WPARAM>(dialogFont.get()), FALSE);
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const form::Control& made = form::kControls[i];
        const HFONT font = made.font == form::Font::Title ? titleFont.get() : dialogFont.get();
        ::SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        const win32::Place place = fromTwips(made, dpi);
        ::SetWindowPos(controls_[i], nullptr, place.left, place.top, place.width, place.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    dialogFont_ = std::move(dialogFont);
    titleFont_ = std::move(titleFont);
    ::RedrawWindow(window(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Formatter::makeControls(int dpi) {
    int id = kFirstId;
    for (const form::Control& made : form::kControls) {
        win32::ControlLook look = lookOf(made, dpi);
        look.id = id++;
        look.font = made.font == form::Font::Title ? titleFont_.get() : dialogFont_.get();
        controls_.push_back(win32::createControl(window(), look));
    }
}

// Where the system has no annotation service, the controls keep their names alone: a screen
// reader still reads every caption and label.
void Formatter::describeControls() const {
    std::vector<std::pair<HWND, std::string>> descriptions;
    for (std::size_t i = 0; i < form::kControls.size(); ++i) {
        if (!form::kControls[i].description.empty()) {
            descriptions.emplace_back(controls_[i], form::kControls[i].description);
        }
    }
    win32::describeControls(descriptions);
}

// Tab order is order from the top: the focus order first, then the labels, so that the input box
// is also drawn over its label.
void Formatter::orderControls() {
    HWND above = HWND_TOP;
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
}

HWND Formatter::control(std::string_view name) const {
    for (std::size_t i = 0; i < form::kControls.size(); ++i) {
        if (form::kControls[i].name == name) {
            return controls_[i];
        }
    }
    return nullptr;
}

// Not const: its handlers change the window's state.
int Formatter::run() {  // NOLINT(readability-make-member-function-const)
    ::ShowWindow(window(), SW_SHOWDEFAULT);
    ::SetFocus(control(form::kTabOrder.front()));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(window(), &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

// Enter, which the dialog manager hands on as IDOK where the focused button is not drawn as the
// default (the focus came by a click, not by Tab): it presses the focused button all the same,
// and in a text box nothing.
void Formatter::pressFocusedButton() {
    const HWND focus = ::GetFocus();
    for (std::size_t i = 0; i < form::kControls.size(); ++i) {
        if (controls_[i] == focus && form::kControls[i].kind == form::Kind::Button) {
            flow_.perform(form::kControls[i].action);
            return;
        }
    }
}

std::optional<LRESULT> Formatter::handle(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (const auto answer = focus_.handle(window, message, w)) {
        return answer;
    }
    switch (message) {
        case WM_COMMAND: {
            if (LOWORD(w) == IDOK) {
                pressFocusedButton();
                return 0;
            }
            const int index = LOWORD(w) - kFirstId;
            if (HIWORD(w) != BN_CLICKED || index < 0 ||
                index >= static_cast<int>(form::kControls.size())) {
                return std::nullopt;
            }
            flow_.perform(form::kControls[static_cast<std::size_t>(index)].action);
            return 0;
        }
        case WM_CTLCOLORSTATIC:
            return colourLabel(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
        case WM_DROPFILES:
            dropFiles(reinterpret_cast<HDROP>(w));
            return 0;
        case WM_DPICHANGED: {
            // The system's rect keeps the window where the user dropped it, at the new scale.
            const RECT& suggested = *reinterpret_cast<const RECT*>(l);
            ::SetWindowPos(window, nullptr, suggested.left, suggested.top,
                           suggested.right - suggested.left, suggested.bottom - suggested.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            runHandler(boxes_, [this, w] { layOut(HIWORD(w)); });
            return 0;
        }
        case WM_SETCURSOR:
            if (busy_) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            return std::nullopt;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return std::nullopt;
    }
}

// The table's own colour for the title; every other label keeps the system's colours, which a
// high-contrast theme sets.
std::optional<LRESULT> Formatter::colourLabel(HDC hdc, HWND label) const {
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const std::uint32_t rgb = form::kControls[i].colour;
        if (controls_[i] == label && rgb != 0) {
            ::SetTextColor(hdc, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
            ::SetBkColor(hdc, ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        }
    }
    return std::nullopt;
}

void Formatter::setInputText(const std::string& text) {
    ::SetWindowTextW(txtInputFile, wideOf(text).c_str());
}

void Formatter::setOutputText(const std::string& text) {
    ::SetWindowTextW(txtOutputFile, wideOf(text).c_str());
}

std::string Formatter::outputText() const {
    return win32::textOfWindow(txtOutputFile);
}

void Formatter::whileBusy(const std::function<void(ProgressSink&)>& run) {
    const BusyCursor busy(busy_);
    Win32ProgressDialog progress(window(), progressClock_);
    run(progress);
}

void Formatter::exitProgram() {  // NOLINT(readability-make-member-function-const)
    ::DestroyWindow(window());   // the only window: the program ends with it
}

void Formatter::dropFiles(HDROP drop) {
    runHandler(boxes_, [&] {
        UniqueDrop finished(drop);
        const std::vector<std::string> paths = droppedPaths(drop);
        POINT at{};
        const bool inClient = ::DragQueryPoint(drop, &at) != FALSE;
        finished.reset();  // the drop's memory goes back before any message
        RECT output{};
        ::GetWindowRect(txtOutputFile, &output);
        ::MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&output), 2);
        const bool onOutput = inClient && ::PtInRect(&output, at) != FALSE;
        flow_.drop(paths, onOutput ? DropTarget::Output : DropTarget::Input);
    });
}
