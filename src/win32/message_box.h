#pragma once

#include <windows.h>

#include "messages/messages.h"

/// ShowMessage over MessageBoxW, modal to the window: the first button the default.
class Win32MessageService : public MessageService {
public:
    void setOwner(HWND owner) { owner_ = owner; }
    Answer ShowMessage(const Message& message) override;

private:
    HWND owner_ = nullptr;
};
