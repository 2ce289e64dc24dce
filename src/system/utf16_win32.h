/*
 * Crosses text between the core's UTF-8 and the UTF-16 of Windows calls, and turns error codes
 * into UTF-8 words. Each conversion first asks the system for the size needed, then converts into
 * a string of that size.
 */
#pragma once

#include <iterator>
#include <string>

#include <windows.h>

// The core's UTF-8 and the Windows API's UTF-16, crossed in one place.

inline std::wstring wideOf(const std::string& utf8) {
    // An empty string returns at once, without a call to the system.
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    // A size of zero, which the system gives on failure, leaves the result empty.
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

/// The system's words for an error, as UTF-8, without the line end they come with.
inline std::string systemTextOf(DWORD error) {
    if (error == ERROR_SUCCESS) {
        return "the system gave no reason";
    }
    wchar_t text[512] = {};
    const DWORD size =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                         0, text, static_cast<DWORD>(std::size(text)), nullptr);
    std::wstring wide(text, size);
    // For example "Access is denied.\r\n" becomes "Access is denied."
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
        wide.pop_back();
    }
    // Text the system could not format falls back to the code's number.
    return wide.empty() ? "error " + std::to_string(error) : utf8Of(wide);
}
