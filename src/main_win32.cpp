#include <optional>

#include <windows.h>

#include "main_window/formatter_win32.h"
#include "platform/file_dialog_win32.h"
#include "platform/message_box_win32.h"

// cppcheck-suppress unusedFunction ; the Windows entry point, called by the C runtime
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command*/,
                    int /*show*/) {
    Win32MessageService boxes;
    Win32FileDialog dialog;
    std::optional<Formatter> window;
    // A window that cannot be made is said in a box of its own, and the program ends.
    RunHandler(boxes, [&] { window.emplace(boxes, dialog); });
    if (!window) {
        return 1;
    }
    boxes.setOwner(window->window());
    dialog.setOwner(window->window());
    return window->run();
}
