#pragma once

#include <windows.h>

#include "file_choice/common_dialog.h"

/// The file dialog over the common dialogs GetOpenFileNameW and GetSaveFileNameW, in the Explorer
/// style, so that names with spaces and several files come back whole.
class Win32FileDialog : public CommonDialog {
public:
    void setOwner(HWND owner) { owner_ = owner; }

protected:
    std::optional<std::vector<std::string>> choose(const Request& request) override;

private:
    HWND owner_ = nullptr;
};
