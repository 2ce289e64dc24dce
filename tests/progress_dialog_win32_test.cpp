/*
 * Runs GenerateOutput over six files with a Win32ProgressDialog whose clock steps 400 ms a
 * reading, and on the fifth reading the clock sends the window the parameter's stop message. It
 * checks that the owner was disabled during the run and enabled again afterwards. It also checks
 * that the run ends with the unfinished-import message and that the rows written before the stop
 * remain.
 */
#include "platform/progress_dialog_win32.h"

#include <chrono>

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "platform/text_files.h"
#include "test_support.h"

namespace {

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
    // Each reading counts itself. On the fifth, once the dialog has a window, it records whether
    // the owner is disabled at that moment and then sends the stop message, so both happen
    // mid-run.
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
        // The dialog lives only in this block, so the checks below see the owner after the dialog
        // has been destroyed.
        Win32ProgressDialog progress(owner, clock);
        shown = &progress;
        GenerateOutput(names, dir.folder(), dir.file("out.csv"), FileSystemObject(), boxes,
                       progress);
    }
    EXPECT_TRUE(ownerDisabled) << "the window could be clicked during the run";
    EXPECT_TRUE(::IsWindowEnabled(owner));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Import terminated without completing.");
    // Three rows survive: the stop ends the run, but the rows written before it stay in the file.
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
