#include "win32/file_dialog.h"

#include <filesystem>

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include "file_choice/input_choice.h"
#include "gui_support.h"
#include "test_support.h"
#include "text_files/system/utf16_win32.h"

namespace {

using test::DialogDriver;

TEST(Win32FileDialogTest, TheOpenDialogGivesTheChosenFile) {
    test::TempDir dir;
    test::KeepCurrentDirectory keep;
    test::writeFile(dir.file("job one.txt"), "x");
    std::filesystem::current_path(dir.path());
    Win32FileDialog dialog;
    std::string filter;
    const DialogDriver driver(L"Open", [&](HWND open) {
        wchar_t shown[128] = {};
        ::GetDlgItemTextW(open, cmb1, shown, 128);  // the file-type list
        filter = utf8Of(shown);
        ::SetDlgItemTextW(open, cmb13, L"job one.txt");
        ::SetDlgItemTextW(open, edt1, L"job one.txt");
        ::PostMessageW(open, WM_COMMAND, IDOK, 0);
    });
    const InputChoice choice = chooseInputFiles(dialog);
    EXPECT_EQ(filter, "Text (*.txt)");
    EXPECT_EQ(choice.names, std::vector<std::string>{"job one.txt"});
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
}

}  // namespace
