#include "main_window/formatter_win32.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include "file_choice/input_choice.h"
#include "generation/output_run.h"
#include "platform/file_dialog_win32.h"
#include "platform/message_box_win32.h"
#include "platform/progress_dialog_win32.h"
#include "platform/text_files.h"
#include "platform/win32_text.h"
#include "test_support.h"

namespace {

RECT clientRectOf(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string classOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return utf8Of(name);
}

LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    return font;
}

int screenDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

class FormatterWin32Test : public testing::Test {
protected:
    void click(std::string_view name) { ::SendMessageW(window.control(name), BM_CLICK, 0, 0); }
    void type(std::string_view box, const std::string& text) {
        ::SetWindowTextW(window.control(box), wideOf(text).c_str());
    }
    void write3() {
        for (const char* name : {"JOB1.TXT", "JOB2.TXT", "JOB3.TXT"}) {
            test::writeFile(dir.file(name), std::string("Time of report=") + name + "\r\n");
        }
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    Formatter window{boxes, dialog};
};

TEST_F(FormatterWin32Test, IsBuiltFromTheTable) {
    const int dpi = screenDpi();
    EXPECT_EQ(textOfWindow(window.window()), "Quillet Version 1.2");
    RECT client{};
    ::GetClientRect(window.window(), &client);
    EXPECT_EQ(client.right, form::toPixels(form::kClientWidth, dpi));
    EXPECT_EQ(client.bottom, form::toPixels(form::kClientHeight, dpi));
    for (const form::Control& made : form::kControls) {
        SCOPED_TRACE(std::string(made.name));
        const HWND control = window.control(made.name);
        ASSERT_NE(control, nullptr);
        const char* kind = made.kind == form::Kind::Label     ? "Static"
                           : made.kind == form::Kind::TextBox ? "Edit"
                                                              : "Button";
        EXPECT_EQ(classOf(control), kind);
        EXPECT_EQ(textOfWindow(control), made.caption);
        const RECT rect = clientRectOf(control);
        EXPECT_EQ(rect.left, form::toPixels(made.left, dpi));
        EXPECT_EQ(rect.top, form::toPixels(made.top, dpi));
        EXPECT_EQ(rect.right - rect.left, form::toPixels(made.width, dpi));
        EXPECT_EQ(rect.bottom - rect.top, form::toPixels(made.height, dpi));
        const LOGFONTW font = fontOf(control);
        const bool title = made.font == form::Font::Title;
        EXPECT_EQ(utf8Of(font.lfFaceName), title ? "Arial" : "MS Shell Dlg");
        EXPECT_EQ(font.lfHeight,
                  -static_cast<int>(
                      std::lround((title ? form::kTitlePoints : form::kDialogPoints) * dpi / 72)));
        EXPECT_EQ(font.lfWeight >= FW_BOLD, title);
        EXPECT_EQ(font.lfItalic != 0, title);
        if (made.kind == form::Kind::Button) {
            EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & BS_DEFPUSHBUTTON, 0) << "a default";
        }
    }
}

TEST_F(FormatterWin32Test, TabOrderStartsAtTheInputBox) {
    EXPECT_EQ(::GetFocus(), window.control("txtInputFile"));
    HWND at = window.control("txtInputFile");
    std::vector<std::string_view> order;
    for (std::size_t i = 0; i < form::kTabOrder.size(); ++i) {
        at = ::GetNextDlgTabItem(window.window(), at, FALSE);
        for (const form::Control& made : form::kControls) {
            if (window.control(made.name) == at) {
                order.push_back(made.name);
            }
        }
    }
    const std::vector<std::string_view> expected = {
        "cmdImport",           "txtOutputFile", "cmdBrowseInputFile",
        "cmdBrowseOutputFile", "cmdExit",       "txtInputFile"};
    EXPECT_EQ(order, expected);
}

TEST_F(FormatterWin32Test, TheRoadWithThreeFiles) {
    write3();
    dialog.choices.push_back(
        std::vector{dir.file("JOB1.TXT"), dir.file("JOB2.TXT"), dir.file("JOB3.TXT")});
    click("cmdBrowseInputFile");
    EXPECT_EQ(textOfWindow(window.control("txtInputFile")), "JOB1.TXT JOB2.TXT JOB3.TXT");
    dialog.choices.push_back(std::vector{dir.file("out.txt")});
    click("cmdBrowseOutputFile");
    click("cmdImport");
    EXPECT_EQ(boxes.shown,
              std::vector<Message>({{"Import completed successfully, file(s) processed = 3",
                                     Buttons::Ok, Icon::None, "Dorvane"}}));
    EXPECT_EQ(test::readFile(dir.file("out.txt")),
              "JOB1.TXT,JOB1.TXT\r\nJOB2.TXT,JOB2.TXT\r\nJOB3.TXT,JOB3.TXT\r\n");
}

TEST_F(FormatterWin32Test, AWrongFirstLineIsAskedAboutAndAMissingInputTold) {
    write3();
    test::writeFile(dir.file("JOB2.TXT"), "bad\r\n");
    const std::vector<std::string> three = {dir.file("JOB1.TXT"), dir.file("JOB2.TXT"),
                                            dir.file("JOB3.TXT")};
    dialog.choices.push_back(three);
    click("cmdBrowseInputFile");
    type("txtOutputFile", dir.file("out.txt"));
    boxes.answer(Answer::Yes);
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Import completed, errors encountered in 1 file(s)");
    boxes.answer(Answer::No);
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[3].text, "Import terminated without completing.");
    std::filesystem::remove(nativePath(dir.file("JOB2.TXT")));
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(boxes.shown[4], messages::inputFileMissing(dir.file("JOB2.TXT")));
}

TEST_F(FormatterWin32Test, ACancelledChoiceIsSilent) {
    type("txtOutputFile", "typed.csv");
    dialog.choices.push_back(std::nullopt);
    click("cmdBrowseOutputFile");
    EXPECT_EQ(textOfWindow(window.control("txtOutputFile")), "typed.csv");
    EXPECT_TRUE(boxes.shown.empty());
}

// As the open dialog gives a name typed with a folder of its own: never read from the first one.
TEST_F(FormatterWin32Test, ASelectionFromTwoFoldersIsRefusedAndReadsNothing) {
    write3();
    dialog.choices.push_back(std::vector{dir.file("JOB1.TXT")});
    click("cmdBrowseInputFile");
    dialog.choices.push_back(std::vector{dir.file("JOB1.TXT"), dir.file("sub\\JOB2.TXT")});
    click("cmdBrowseInputFile");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(
        boxes.shown[0].text.ends_with("Choose files from one folder only.\r\n"
                                      "Error number = 20477"))
        << boxes.shown[0].text;
    EXPECT_TRUE(window.inputFiles().empty());
    EXPECT_EQ(textOfWindow(window.control("txtInputFile")), "JOB1.TXT");
}

// Finds a window of the common dialog class with the given title and acts on it, from a thread
// of its own while the test's thread waits inside the modal loop.
class DialogDriver {
public:
    DialogDriver(const wchar_t* title, std::function<void(HWND)> act)
        : thread_([this, title, act = std::move(act)] {
              for (int tries = 0; tries < 500 && !done_; ++tries) {
                  if (const HWND found = ::FindWindowW(L"#32770", title)) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(200));
                      act(found);
                      done_ = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~DialogDriver() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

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
    EXPECT_EQ(boxes.ShowMessage(messages::invalidDataFormat("C:\\S\\J.TXT", 1)), Answer::No);
    EXPECT_EQ(defaultId, IDYES);
    EXPECT_TRUE(hasBoth);
    EXPECT_EQ(text, messages::invalidDataFormat("C:\\S\\J.TXT", 1).text);
}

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

// How the user stops a run: the message each way sends the progress window.
struct StopCase {
    const char* name;
    UINT message;
    WPARAM w;
};

class Win32ProgressDialogTest : public testing::TestWithParam<StopCase> {};

// The run's clock advances 400 ms a reading: the window shows before the third file.
TEST_P(Win32ProgressDialogTest, ALongRunShowsItAndStoppingEndsTheRunKeepingEarlierRows) {
    test::TempDir dir;
    std::vector<std::string> names;
    for (int i = 1; i <= 6; ++i) {
        names.push_back("J" + std::to_string(i) + ".TXT");
        test::writeFile(dir.file(names.back()), "Time of report=" + std::to_string(i) + "\r\n");
    }
    const HWND owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                         200, nullptr, nullptr, nullptr, nullptr);
    std::chrono::steady_clock::time_point now;
    int readings = 0;
    Win32ProgressDialog* shown = nullptr;
    bool ownerDisabled = false;
    const auto clock = [&] {
        if (++readings == 5 && shown != nullptr && shown->window() != nullptr) {
            ownerDisabled = ::IsWindowEnabled(owner) == FALSE;
            ::SendMessageW(shown->window(), GetParam().message, GetParam().w, 0);
        }
        now += std::chrono::milliseconds(400);
        return now;
    };
    test::ScriptedMessages boxes;
    {
        Win32ProgressDialog progress(owner, clock);
        shown = &progress;
        GenerateOutput(names, dir.folder(), dir.file("out.csv"), FileSystemObject(), boxes,
                       progress);
    }
    EXPECT_TRUE(ownerDisabled) << "the window could be clicked during the run";
    EXPECT_TRUE(::IsWindowEnabled(owner));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Import terminated without completing.");
    EXPECT_EQ(test::readFile(dir.file("out.csv")), "J1.TXT,1\r\nJ2.TXT,2\r\nJ3.TXT,3\r\n");
    ::DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(, Win32ProgressDialogTest,
                         testing::Values(
                             // as a click on Cancel sends it
                             StopCase{"Cancel", WM_COMMAND, MAKEWPARAM(200, BN_CLICKED)},
                             // the close box and Alt+F4 come as WM_CLOSE
                             StopCase{"Close", WM_CLOSE, 0}),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
