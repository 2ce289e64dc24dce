#include <optional>

#include <windows.h>

#include "win32/file_dialog.h"
#include "win32/formatter.h"
#include "win32/message_box.h"

// cppcheck-suppress unusedFunction ; the Windows entry point, called by the C runtime
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command*/,
                    int /*show*/) {
    Win32MessageService boxes;
    Win32FileDialog dialog;
    std::optional<Formatter> window;
    // A window that cannot be made is said in a box of its own, and the program ends.
    runHandler(boxes, [&] { window.emplace(boxes, dialog); });
    if (!window) {
        return 1;
    }
    boxes.setOwner(window->window());
    dialog.setOwner(window->window());
    return window->run();
}
