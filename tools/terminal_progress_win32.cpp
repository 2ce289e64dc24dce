#include <io.h>
#include <windows.h>

#include "system/utf16_win32.h"
#include "terminal_progress.h"

namespace {

HANDLE consoleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

// A console, not a file or pipe redirected from one.
bool TerminalProgress::wanted(int fd) {
    DWORD mode = 0;
    return ::GetConsoleMode(consoleOf(fd), &mode) != 0;
}

int TerminalProgress::columns() const {
    if (width_ > 0) {
        return width_;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(consoleOf(fd_), &info) == 0) {
        return 80;
    }
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    return width > 0 ? width : 80;
}

// As UTF-16, which the console shows whatever its code page. A console that takes no more has
// nowhere to be told of it: the run goes on without the line.
void TerminalProgress::write(const std::string& text) const {
    const std::wstring wide = wideOf(text);
    DWORD wrote = 0;
    (void)::WriteConsoleW(consoleOf(fd_), wide.data(), static_cast<DWORD>(wide.size()), &wrote,
                          nullptr);
}
