/*
 * Converts text between the core's UTF-8 and the UTF-16 of the Windows API, each way by first
 * asking the API for the converted length and then converting into a string of exactly that
 * length.
 */
#pragma once

#include <string>

#include <windows.h>

// The core's UTF-8 and the Windows API's UTF-16, crossed in one place.

inline std::wstring wideOf(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // A failed size query gives 0, so the string stays empty and the second call, given no room,
    // writes nothing.
    std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          size);
    return text;
}

inline std::string utf8Of(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                          nullptr, nullptr);
    return text;
}

/// The text of a window or control, as UTF-8.
inline std::string textOfWindow(HWND window) {
    // One more than the length leaves room for the terminating null that GetWindowTextW writes;
    // the resize then keeps only the characters it reports copied.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return utf8Of(text);
}
