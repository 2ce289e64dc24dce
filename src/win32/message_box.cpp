/*
 * Shows a Message through MessageBoxW, owned by owner_, and turns the pressed button into an
 * Answer.
 */
#include "win32/message_box.h"

#include "system/utf16_win32.h"

Answer Win32MessageService::ShowMessage(const Message& message) {
    UINT type = message.buttons == Buttons::YesNo ? MB_YESNO | MB_DEFBUTTON1 : MB_OK;
    if (message.icon == Icon::Critical) {
        type |= MB_ICONSTOP;
    }
    const int answer =
        ::MessageBoxW(owner_, wideOf(message.text).c_str(), wideOf(message.title).c_str(), type);
    // An OK box answers Ok whatever MessageBoxW returns; in a Yes/No box anything but IDYES, even
    // a failed call's 0, is No.
    if (message.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    return answer == IDYES ? Answer::Yes : Answer::No;
}
