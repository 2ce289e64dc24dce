#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <windows.h>

// Quillet's one layer over the Windows API's windows: one window class, one way from a window to
// the object that answers it, owners that free what the system lends, and calls whose failure
// becomes a Failure with the system's reason.

namespace win32 {

/// Throws a Failure described "<what>: <the system's text for the last error>"; call it right
/// after the call that failed, before any other call can change the last error.
[[noreturn]] void throwLastError(const char* what);

/// Answers the messages of windows made by createWindow. Nothing may escape handle: the
/// system's code called it.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    MessageHandler() = default;
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    /// The answer to one message, or nothing for the system's default handling.
    virtual std::optional<LRESULT> handle(HWND window, UINT message, WPARAM w, LPARAM l) = 0;
};

struct WindowDestroyer {
    /// Destroys the window, if the user has not closed it already, without telling its handler.
    void operator()(HWND window) const;
};
/// Owns a top-level window of ours.
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

struct GdiDeleter {
    void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
/// Owns a font or a brush that we made.
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiDeleter>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiDeleter>;
/// Owns a picture the system made for us (an icon's colours and mask, from GetIconInfo).
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiDeleter>;

struct ScreenReleaser {
    void operator()(HDC screen) const { ::ReleaseDC(nullptr, screen); }
};
/// Owns the screen's device context, from GetDC(nullptr).
using ScreenDc = std::unique_ptr<std::remove_pointer_t<HDC>, ScreenReleaser>;

struct DcDeleter {
    void operator()(HDC context) const { ::DeleteDC(context); }
};
/// Owns a device context we made, from CreateCompatibleDC.
using UniqueDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

/// Where a window goes, in pixels.
struct Place {
    int left = CW_USEDEFAULT;
    int top = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
};

/// What a top-level window is: its style, title, place, size and owner.
struct WindowLook {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    std::string title{};  // UTF-8
    Place place{};
    HWND owner = nullptr;
};

/// A window of Quillet's class whose every message, from WM_NCCREATE to WM_NCDESTROY, goes to
/// handler first. The class is registered on the first call. Throws a Failure when either fails.
UniqueWindow createWindow(const WindowLook& look, MessageHandler& handler);

/// What a control is: a system class (L"BUTTON", L"EDIT", ...), its text, styles, place in the
/// parent's client area, and the id its WM_COMMAND carries.
struct ControlLook {
    const wchar_t* type = L"STATIC";
    std::string text{};  // UTF-8
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extendedStyle = 0;
    Place place{};
    int id = 0;
    HFONT font = nullptr;  // the system's when null
};

/// A child control of parent, which owns it from then on. Throws a Failure when it cannot be made.
HWND createControl(HWND parent, const ControlLook& look);

enum class FontStyle { Regular, BoldItalic };
/// The face at the height of points on a screen of dpi. Throws a Failure when the system has no
/// font to give.
UniqueFont createFont(const wchar_t* face, double points, int dpi, FontStyle style);

/// The screen's dots per inch, as fonts and layouts are scaled by.
int screenDpi();
/// The dots per inch a window is drawn at: its monitor's where the system says so, else the
/// screen's.
int windowDpi(HWND window);

/// A font's dialog base units, as the dialog manager measures them: its average character width
/// and its height, in pixels. Four units across and eight down make a character.
SIZE dialogBaseUnits(HFONT font);

/// Keeps a window's keyboard focus across its deactivation, as the system's dialog manager does:
/// the control that had it when another window (a message box) took over has it again when the
/// window is active again.
class FocusKeeper {
public:
    /// The control to focus at the first activation.
    void keep(HWND control) { saved_ = control; }
    /// Its answer to WM_ACTIVATE, which its window's handler passes on; nothing for the rest.
    std::optional<LRESULT> handle(HWND window, UINT message, WPARAM w);

private:
    HWND saved_ = nullptr;
};

/// COM on this thread, single-threaded, for as long as it lives; where COM was set up otherwise
/// already, it leaves that as it is.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool joined_;
};

/// Releases a COM object once, when its owner goes.
struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComOwner = std::unique_ptr<T, ComRelease>;

/// The text of a window or control, as UTF-8.
std::string textOfWindow(HWND window);

/// Gives each control a description that screen readers read after its name, through the
/// system's annotation service (COM must be up); false where the system has no such service.
bool describeControls(const std::vector<std::pair<HWND, std::string>>& descriptions);

}  // namespace win32
