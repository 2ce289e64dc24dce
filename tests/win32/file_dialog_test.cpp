#include "win32/file_dialog.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include "file_choice/input_choice.h"
#include "file_choice/output_choice.h"
#include "gui_support.h"
#include "system/utf16_win32.h"
#include "test_support.h"

namespace {

using test::DialogDriver;

// The text of one of the dialog's controls, once it has any: on a loaded machine the dialog
// shows before it has filled its lists. Empty when none comes within five seconds.
std::wstring filledText(HWND dialog, int control) {
    wchar_t shown[512] = {};
    for (int tries = 0; tries < 250 && ::GetDlgItemTextW(dialog, control, shown, 512) == 0;
         ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return shown;
}

// Types into the file-name box and presses Open, as the user does.
void typeAndOpen(HWND dialog, const std::wstring& text) {
    ::SetDlgItemTextW(dialog, cmb13, text.c_str());
    ::SetDlgItemTextW(dialog, edt1, text.c_str());
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

TEST(Win32FileDialogTest, TheOpenDialogGivesTheChosenFile) {
    test::TempDir dir;
    test::KeepCurrentDirectory keep;
    test::writeFile(dir.file("job one.txt"), "x");
    std::filesystem::current_path(dir.path());
    Win32FileDialog dialog;
    std::string filter;
    const DialogDriver driver(L"Open", [&](HWND open) {
        filter = utf8Of(filledText(open, cmb1));
        typeAndOpen(open, L"job one.txt");
    });
    const InputChoice choice = chooseInputFiles(dialog);
    EXPECT_EQ(filter, "Text (*.txt)");
    EXPECT_EQ(choice.names, std::vector<std::string>{"job one.txt"});
    EXPECT_EQ(std::filesystem::current_path(), dir.path());
}

// What the Save dialog put over itself when a name was given: its text and buttons.
struct Popup {
    std::string text;
    bool yes = false;
    bool no = false;
};

// The message box the dialog owns, once it shows; nullptr when none comes within five seconds.
HWND popupOver(HWND dialog) {
    struct Search {
        HWND dialog;
        HWND found;
    } search{dialog, nullptr};
    const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
    for (int tries = 0; tries < 250 && search.found == nullptr; ++tries) {
        ::EnumThreadWindows(
            thread,
            [](HWND window, LPARAM found) {
                auto& into = *reinterpret_cast<Search*>(found);
                if (window != into.dialog && ::IsWindowVisible(window) &&
                    ::GetWindow(window, GW_OWNER) == into.dialog) {
                    into.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return search.found;
}

// Several files as the user picks them: into a folder whose name has a space, then the names,
// quoted in the file-name box (spaces and a name beyond ASCII among them), in one Open.
TEST(Win32FileDialogTest, SeveralFilesChosenInTheOpenDialogComeBackWhole) {
    test::TempDir dir;
    test::KeepCurrentDirectory keep;
    const std::filesystem::path folder = dir.path() / "my stats";
    std::filesystem::create_directory(folder);
    const std::vector<std::string> names = {"job one.txt", "Übersicht é.txt", "b.txt"};
    std::wstring typed;
    for (const std::string& name : names) {
        test::writeFile(test::bytesOf(folder / wideOf(name)), "x");
        typed += (typed.empty() ? L"\"" : L" \"") + wideOf(name) + L"\"";
    }
    std::filesystem::current_path(dir.path());
    Win32FileDialog dialog;
    std::atomic<bool> entered = false;
    const DialogDriver driver(L"Open", [&](HWND open) {
        filledText(open, cmb1);
        typeAndOpen(open, folder.wstring());
        // In the folder once the look-in list names it.
        for (int tries = 0; tries < 250 && !entered; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            wchar_t in[512] = {};
            ::GetDlgItemTextW(open, cmb2, in, 512);
            entered = std::wstring_view(in) == L"my stats";
        }
        // A folder or a name the dialog did not take keeps it open over its complaint: a failure,
        // not a hang. The names go only into the folder, so that no second complaint stacks up.
        if (entered) {
            typeAndOpen(open, typed);
            for (int tries = 0; tries < 250 && ::IsWindow(open); ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        if (::IsWindow(open)) {
            if (const HWND complaint = popupOver(open)) {
                ::PostMessageW(complaint, WM_COMMAND, IDOK, 0);
            }
            ::PostMessageW(open, WM_COMMAND, IDCANCEL, 0);
        }
    });
    InputChoice choice;
    try {
        choice = chooseInputFiles(dialog);
    } catch (const Failure& failure) {
        ADD_FAILURE() << "the dialog did not take the names: " << failure.what();
    }
    EXPECT_TRUE(entered) << "the dialog did not go into the folder";
    EXPECT_EQ(choice.folder, test::bytesOf(folder) + "\\");
    EXPECT_EQ(choice.names, names);
    EXPECT_EQ(choice.boxText, names[0] + " " + names[1] + " " + names[2]);
    EXPECT_EQ(std::filesystem::current_path(), folder);
}

struct SaveOutcome {
    std::optional<Popup> popup;
    bool stayedOpen = false;
    std::optional<std::string> chosen;
};

// Gives the Save dialog `name`, answers what it puts over itself with `answer`, then cancels the
// dialog if it is still there: what the dialog then gave, or nullopt for the cancel.
SaveOutcome saveAs(const std::string& name, int answer) {
    SaveOutcome outcome;
    Win32FileDialog dialog;
    const DialogDriver driver(L"Save As", [&](HWND save) {
        ::SetDlgItemTextW(save, cmb13, wideOf(name).c_str());
        ::SetDlgItemTextW(save, edt1, wideOf(name).c_str());
        ::PostMessageW(save, WM_COMMAND, IDOK, 0);
        const HWND box = popupOver(save);
        if (box == nullptr) {
            return;
        }
        wchar_t shown[512] = {};
        ::GetDlgItemTextW(box, 0xFFFF, shown, 512);  // the text of a message box
        outcome.popup = Popup{utf8Of(shown), ::GetDlgItem(box, IDYES) != nullptr,
                              ::GetDlgItem(box, IDNO) != nullptr};
        ::PostMessageW(box, WM_COMMAND, answer, 0);
        for (int tries = 0; tries < 250 && ::IsWindow(box); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        outcome.stayedOpen = ::IsWindow(save) && ::IsWindowVisible(save);
        if (outcome.stayedOpen) {
            ::PostMessageW(save, WM_COMMAND, IDCANCEL, 0);
        }
    });
    try {
        outcome.chosen = chooseOutputFile(dialog);
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), failure_number::kCancelled) << failure.what();
    }
    return outcome;
}

class Win32SaveDialogTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::current_path(dir.path()); }
    test::TempDir dir;
    test::KeepCurrentDirectory keep;
};

// A No keeps the dialog open, so that another name can be given; a Yes gives the file.
TEST_F(Win32SaveDialogTest, AnExistingFileIsReplacedOnlyAfterAYes) {
    test::writeFile(dir.file("old.csv"), "kept");
    const SaveOutcome no = saveAs("old.csv", IDNO);
    ASSERT_TRUE(no.popup) << "no question before replacing a file";
    EXPECT_TRUE(no.popup->yes && no.popup->no) << no.popup->text;
    EXPECT_TRUE(no.stayedOpen);
    EXPECT_EQ(no.chosen, std::nullopt);

    const SaveOutcome yes = saveAs("old.csv", IDYES);
    ASSERT_TRUE(yes.popup);
    EXPECT_TRUE(yes.popup->yes && yes.popup->no) << yes.popup->text;
    EXPECT_FALSE(yes.stayedOpen);
    ASSERT_TRUE(yes.chosen);
    EXPECT_TRUE(std::filesystem::equivalent(*yes.chosen, dir.path() / "old.csv")) << *yes.chosen;
    EXPECT_EQ(test::readFile(dir.file("old.csv")), "kept");
}

}  // namespace
