#include "win32/progress_dialog.h"

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "system/utf16_win32.h"
#include "test_support.h"
#include "text_files/text_files.h"

namespace {

// Six files, and a run over them whose clock advances 400 ms a reading: the window shows before
// the third file, and `act` runs on it before the fourth, as the user would act then.
class Win32ProgressDialogRun : public testing::Test {
protected:
    void SetUp() override {
        boxes.watch = [this](const Message&) {
            shownOverDialog.push_back(dialog != nullptr && ::IsWindowVisible(dialog) != FALSE);
        };
        for (int i = 1; i <= 6; ++i) {
            names.push_back("J" + std::to_string(i) + ".TXT");
            test::writeFile(dir.file(names.back()), "Time of report=" + std::to_string(i) + "\r\n");
        }
        owner = ::CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override { ::DestroyWindow(owner); }

    void run(const std::function<void(HWND)>& act) {
        std::chrono::steady_clock::time_point now;
        int readings = 0;
        Win32ProgressDialog* shown = nullptr;
        const auto clock = [&] {
            if (++readings == 5 && shown != nullptr && shown->window() != nullptr) {
                ownerDisabled = ::IsWindowEnabled(owner) == FALSE;
                dialog = shown->window();
                act(shown->window());
            }
            now += std::chrono::milliseconds(400);
            return now;
        };
        Win32ProgressDialog progress(owner, clock);
        shown = &progress;
        GenerateOutput(names, dir.folder(), dir.file("out.csv"), FileSystemObject(), boxes,
                       progress);
    }
    // What every way of stopping leaves: the rows before it, the window gone before the summary.
    void expectStoppedBeforeTheFourthFile() {
        EXPECT_TRUE(ownerDisabled) << "the window could be clicked during the run";
        EXPECT_TRUE(::IsWindowEnabled(owner));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Import terminated without completing.");
        EXPECT_EQ(shownOverDialog, std::vector<bool>{false}) << "stale behind the summary";
        EXPECT_EQ(test::readFile(dir.file("out.csv")), "J1.TXT,1\r\nJ2.TXT,2\r\nJ3.TXT,3\r\n");
    }

    test::TempDir dir;
    std::vector<std::string> names;
    HWND owner = nullptr;
    test::ScriptedMessages boxes;
    HWND dialog = nullptr;
    std::vector<bool> shownOverDialog;  // for every message: whether the window was on screen
    bool ownerDisabled = false;
};

// How the user stops a run, on the progress window.
struct StopCase {
    const char* name;
    void (*stop)(HWND dialog);
};

class Win32ProgressDialogStopTest : public Win32ProgressDialogRun,
                                    public testing::WithParamInterface<StopCase> {};

TEST_P(Win32ProgressDialogStopTest, StoppingEndsTheRunKeepingEarlierRows) {
    run(GetParam().stop);
    expectStoppedBeforeTheFourthFile();
}

INSTANTIATE_TEST_SUITE_P(
    , Win32ProgressDialogStopTest,
    testing::Values(StopCase{"ClickingCancel",
                             [](HWND dialog) {
                                 ::SendMessageW(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
                             }},
                    // Taken by the window's own pump, as the key comes from the keyboard.
                    StopCase{"PressingEscape",
                             [](HWND dialog) {
                                 ::PostMessageW(::GetDlgItem(dialog, IDCANCEL), WM_KEYDOWN,
                                                VK_ESCAPE, 0);
                             }},
                    // The close box and Alt+F4.
                    StopCase{"Closing",
                             [](HWND dialog) { ::SendMessageW(dialog, WM_CLOSE, 0, 0); }}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// The program's end, as closing its window posts it, must not be swallowed by the window's pump:
// the program would go on without a window.
TEST_F(Win32ProgressDialogRun, AQuitEndsTheRunAsCancelAndGoesOnToTheProgramsLoop) {
    run([](HWND /*dialog*/) { ::PostQuitMessage(7); });
    expectStoppedBeforeTheFourthFile();
    MSG quit{};
    ASSERT_TRUE(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 7u);
}

// 100 ms a file, so that the window never shows: between files the owner is still repainted,
// but a key the user pressed waits in the queue, as nothing is there yet that could stop the run.
TEST_F(Win32ProgressDialogRun, BeforeItShowsRepaintsButLeavesTheUsersInput) {
    ::ShowWindow(owner, SW_SHOWNA);
    ::UpdateWindow(owner);
    std::chrono::steady_clock::time_point now;
    int readings = 0;
    bool painted = false;
    bool keyWaits = false;
    const auto clock = [&] {
        if (++readings == 2) {
            ::InvalidateRect(owner, nullptr, TRUE);
            ::PostMessageW(owner, WM_KEYDOWN, 'A', 0);
        } else if (readings == 4) {
            painted = ::GetUpdateRect(owner, nullptr, FALSE) == FALSE;
            MSG key;
            keyWaits = ::PeekMessageW(&key, owner, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != FALSE;
        }
        now += std::chrono::milliseconds(100);
        return now;
    };
    {
        Win32ProgressDialog progress(owner, clock);
        GenerateOutput(names, dir.folder(), dir.file("out.csv"), FileSystemObject(), boxes,
                       progress);
    }
    EXPECT_TRUE(painted) << "the owner was not repainted during the run";
    EXPECT_TRUE(keyWaits) << "the user's key was taken before a window could stop the run";
    MSG key;
    while (::PeekMessageW(&key, owner, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    EXPECT_EQ(shownOverDialog, std::vector<bool>{false});
}

// The window is laid out from its font, in dialog units, so that it grows with the screen's dots
// per inch and every line of text fits at any of them.
TEST(ProgressLookTest, GrowsWithTheScreenAndFitsItsText) {
    const ProgressLook small = progressLook(96);
    const ProgressLook large = progressLook(144);
    const double across = static_cast<double>(large.client.cx) / small.client.cx;
    const double down = static_cast<double>(large.client.cy) / small.client.cy;
    EXPECT_NEAR(across, 1.5, 0.15);
    EXPECT_NEAR(down, 1.5, 0.15);
    for (const ProgressLook* look : {&small, &large}) {
        const int lineHeight = win32::dialogBaseUnits(look->font.get()).cy;
        for (const RECT& part : {look->count, look->path, look->bar, look->cancel}) {
            EXPECT_GE(part.left, 0);
            EXPECT_GE(part.top, 0);
            EXPECT_LE(part.right, look->client.cx);
            EXPECT_LE(part.bottom, look->client.cy);
        }
        EXPECT_GE(look->count.bottom - look->count.top, lineHeight);
        EXPECT_GE(look->path.bottom - look->path.top, lineHeight);
        EXPECT_LE(look->count.bottom, look->path.top) << "the two lines overlap";
        EXPECT_GT(look->cancel.bottom - look->cancel.top, lineHeight);
    }
}

TEST_F(Win32ProgressDialogRun, TheWindowHasTheDialogFontItsLookAndTheOwnersIcon) {
    const HICON icon = ::LoadIconW(nullptr, IDI_INFORMATION);
    ::SendMessageW(owner, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(owner, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    const int dpi = win32::windowDpi(owner);
    SIZE client{};
    LOGFONTW font{};
    HICON small = nullptr;
    HICON big = nullptr;
    std::string path;
    run([&](HWND dialog) {
        RECT rect{};
        ::GetClientRect(dialog, &rect);
        client = {rect.right, rect.bottom};
        const HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
        auto* const used = reinterpret_cast<HFONT>(::SendMessageW(cancel, WM_GETFONT, 0, 0));
        ASSERT_NE(used, nullptr) << "the System font";
        ::GetObjectW(used, sizeof font, &font);
        small = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
        big = reinterpret_cast<HICON>(::SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (win32::textOfWindow(child).find("J3.TXT") != std::string::npos) {
                path = win32::textOfWindow(child);
            }
        }
        ::SendMessageW(dialog, WM_CLOSE, 0, 0);
    });
    const ProgressLook look = progressLook(dpi);
    EXPECT_EQ(client.cx, look.client.cx);
    EXPECT_EQ(client.cy, look.client.cy);
    EXPECT_EQ(utf8Of(font.lfFaceName), "MS Shell Dlg");
    EXPECT_EQ(font.lfHeight, -::MulDiv(8, dpi, 72));
    EXPECT_EQ(small, icon);
    EXPECT_EQ(big, icon);
    EXPECT_EQ(path, dir.folder() + "J3.TXT") << "the path on a line of its own";
}

}  // namespace
