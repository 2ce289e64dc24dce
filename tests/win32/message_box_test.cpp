/*
 * Checks that a question box from Win32MessageService offers both Yes and No, draws Yes as its
 * default, shows the message's text, and returns the button that was pressed. A DialogDriver
 * thread finds the box by its title, reads it, and posts a No click while ShowMessage blocks in
 * the modal loop on the test's thread.
 */
#include "win32/message_box.h"

#include <gtest/gtest.h>

#include "gui_support.h"
#include "system/utf16_win32.h"

namespace {

using test::DialogDriver;

TEST(Win32MessageServiceTest, AQuestionHasYesAsItsDefaultAndAnswersWhatWasPressed) {
    Win32MessageService boxes;
    int defaultId = 0;
    bool hasBoth = false;
    std::string text;
    const DialogDriver driver(L"Error", [&](HWND box) {
        // The button drawn as the default; Wine answers DM_GETDEFID with IDOK for every box.
        for (const int id : {IDYES, IDNO}) {
            const HWND button = ::GetDlgItem(box, id);
            if ((::GetWindowLongW(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
                defaultId = id;
            }
        }
        hasBoth = ::GetDlgItem(box, IDYES) != nullptr && ::GetDlgItem(box, IDNO) != nullptr;
        wchar_t shown[512] = {};
        ::GetDlgItemTextW(box, 0xFFFF, shown, 512);  // the text of a message box
        text = utf8Of(shown);
        ::PostMessageW(box, WM_COMMAND, IDNO, 0);
    });
    // The driver posts IDNO, so the answer must be No even though Yes is the default.
    EXPECT_EQ(boxes.ShowMessage(messages::invalidDataFormat("C:\\S\\J.TXT", 1)), Answer::No);
    EXPECT_EQ(defaultId, IDYES);
    EXPECT_TRUE(hasBoth);
    EXPECT_EQ(text, messages::invalidDataFormat("C:\\S\\J.TXT", 1).text);
}

}  // namespace
