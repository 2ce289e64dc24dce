#include "win32/formatter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>

#include <oleacc.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "gui_support.h"
#include "system/utf16_win32.h"
#include "test_support.h"
#include "win32/message_box.h"
#include "win32/window.h"

namespace {

using win32::textOfWindow;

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
    const win32::ScreenDc screen(::GetDC(nullptr));
    return ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

// What Explorer hands a window that accepts files: a DROPFILES header, then the UTF-16 paths,
// each ended by a NUL and the list by one more. The window frees it.
HDROP dropOf(const std::vector<std::string>& paths, POINT at) {
    std::wstring list;
    for (const std::string& path : paths) {
        list += wideOf(path);
        list += L'\0';
    }
    list += L'\0';
    const std::size_t listBytes = list.size() * sizeof(wchar_t);
    const HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + listBytes);
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->pt = at;
    header->fNC = FALSE;
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), listBytes);
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

POINT middleOf(HWND control) {
    const RECT rect = clientRectOf(control);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class FormatterWin32Test : public testing::Test {
protected:
    void click(std::string_view name) { ::SendMessageW(window.control(name), BM_CLICK, 0, 0); }
    void type(std::string_view box, const std::string& text) {
        ::SetWindowTextW(window.control(box), wideOf(text).c_str());
    }
    void drop(const std::vector<std::string>& paths, std::string_view on) {
        ::SendMessageW(window.window(), WM_DROPFILES,
                       reinterpret_cast<WPARAM>(dropOf(paths, middleOf(window.control(on)))), 0);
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

// Every control where the table puts it and in its font, scaled to dpi.
void expectLaidOutAt(const Formatter& window, int dpi) {
    for (const form::Control& made : form::kControls) {
        SCOPED_TRACE(std::string(made.name));
        const HWND control = window.control(made.name);
        ASSERT_NE(control, nullptr);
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
    }
}

TEST_F(FormatterWin32Test, IsBuiltFromTheTable) {
    const int dpi = screenDpi();
    EXPECT_EQ(textOfWindow(window.window()), "Quillet Version 1.2");
    RECT client{};
    ::GetClientRect(window.window(), &client);
    EXPECT_EQ(client.right, form::toPixels(form::kClientWidth, dpi));
    EXPECT_EQ(client.bottom, form::toPixels(form::kClientHeight, dpi));
    expectLaidOutAt(window, dpi);
    for (const form::Control& made : form::kControls) {
        SCOPED_TRACE(std::string(made.name));
        const HWND control = window.control(made.name);
        const char* kind = made.kind == form::Kind::Label     ? "Static"
                           : made.kind == form::Kind::TextBox ? "Edit"
                                                              : "Button";
        EXPECT_EQ(classOf(control), kind);
        EXPECT_EQ(textOfWindow(control), made.caption);
        if (made.kind == form::Kind::Button) {
            EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & BS_DEFPUSHBUTTON, 0) << "a default";
        }
    }
}

// Moved to a monitor of another DPI, the window takes the size the system suggests and lays its
// controls and fonts out again; and again on the way back, from the new layout, not the first.
// The rects stay within the test's 1024 by 768 screen, which Wine keeps a window inside.
TEST_F(FormatterWin32Test, ADpiChangeLaysTheWindowOutAgain) {
    struct Move {
        int dpi;
        RECT suggested;
    };
    for (const Move& move : {Move{144, {40, 30, 970, 450}}, Move{192, {10, 20, 1000, 600}},
                             Move{screenDpi(), {50, 60, 680, 350}}}) {
        SCOPED_TRACE(move.dpi);
        ::SendMessageW(window.window(), WM_DPICHANGED, MAKEWPARAM(move.dpi, move.dpi),
                       reinterpret_cast<LPARAM>(&move.suggested));
        RECT frame{};
        ::GetWindowRect(window.window(), &frame);
        EXPECT_EQ(frame.left, move.suggested.left);
        EXPECT_EQ(frame.top, move.suggested.top);
        EXPECT_EQ(frame.right, move.suggested.right);
        EXPECT_EQ(frame.bottom, move.suggested.bottom);
        expectLaidOutAt(window, move.dpi);
    }
    EXPECT_TRUE(boxes.shown.empty());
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

// A colour of the system's, changed for one test and then put back.
class SystemColour {
public:
    SystemColour(int element, COLORREF colour) : element_(element), was_(::GetSysColor(element)) {
        ::SetSysColors(1, &element_, &colour);
    }
    ~SystemColour() { ::SetSysColors(1, &element_, &was_); }
    SystemColour(const SystemColour&) = delete;
    SystemColour& operator=(const SystemColour&) = delete;

private:
    int element_;
    COLORREF was_;
};

// A high-contrast theme's text colour reaches every label but the title, which stays blue.
TEST_F(FormatterWin32Test, LabelsHaveTheSystemsColoursButTheBlueTitle) {
    const SystemColour text(COLOR_WINDOWTEXT, RGB(0x12, 0x34, 0x56));
    const win32::UniqueDc context(::CreateCompatibleDC(nullptr));
    const HDC hdc = context.get();
    for (const form::Control& made : form::kControls) {
        if (made.kind != form::Kind::Label) {
            continue;
        }
        SCOPED_TRACE(std::string(made.name));
        ::SetTextColor(hdc, RGB(0xFE, 0xFE, 0xFE));
        const LRESULT brush =
            ::SendMessageW(window.window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                           reinterpret_cast<LPARAM>(window.control(made.name)));
        EXPECT_NE(brush, 0);
        EXPECT_EQ(::GetTextColor(hdc),
                  made.name == "Label4" ? RGB(0, 0, 0xFF) : RGB(0x12, 0x34, 0x56));
    }
}

// Typed or pasted (a replaced selection, which keeps to the limit as typing does), past the
// 32767 characters where a text box stops by default.
TEST_F(FormatterWin32Test, TextBoxesTakeTextOfAnyLength) {
    const std::wstring longText(40000, L'x');
    for (const char* name : {"txtInputFile", "txtOutputFile"}) {
        SCOPED_TRACE(name);
        ::SendMessageW(window.control(name), EM_REPLACESEL, FALSE,
                       reinterpret_cast<LPARAM>(longText.c_str()));
        EXPECT_EQ(::GetWindowTextLengthW(window.control(name)), 40000);
    }
}

// A key pressed and let go on `control`, handed on as the window's loop hands keys on.
void pressKey(HWND window, HWND control, WPARAM key) {
    for (const UINT message : {WM_KEYDOWN, WM_KEYUP}) {
        MSG sent{control, message, key, message == WM_KEYUP ? 0xC0000001 : 1, 0, {}};
        if (!::IsDialogMessageW(window, &sent)) {
            ::TranslateMessage(&sent);
            ::DispatchMessageW(&sent);
        }
    }
    MSG left{};
    while (::PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        if (!::IsDialogMessageW(window, &left)) {
            ::TranslateMessage(&left);
            ::DispatchMessageW(&left);
        }
    }
}

// As in the Qt window: Enter or Space on a focused button presses it, however the focus came
// there; Enter in a text box presses none.
TEST_F(FormatterWin32Test, EnterOrSpaceOnAFocusedButtonPressesIt) {
    const HWND import = window.control("cmdImport");
    for (const bool tabbed : {false, true}) {
        for (const WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_SPACE}}) {
            SCOPED_TRACE(std::to_string(key) + (tabbed ? " tabbed" : " focused"));
            boxes.shown.clear();
            if (tabbed) {
                ::SetFocus(window.control("txtInputFile"));
                pressKey(window.window(), window.control("txtInputFile"), VK_TAB);
            } else {
                ::SetFocus(import);
            }
            ASSERT_EQ(::GetFocus(), import);
            pressKey(window.window(), import, key);
            EXPECT_EQ(boxes.shown, std::vector{messages::noInputFiles()});
        }
    }
    boxes.shown.clear();
    ::SetFocus(window.control("txtOutputFile"));
    pressKey(window.window(), window.control("txtOutputFile"), VK_RETURN);
    EXPECT_TRUE(boxes.shown.empty());
}

// The window and its real message box, as the user meets them.
class FormatterWin32BoxTest : public testing::Test {
protected:
    void SetUp() override {
        boxes.setOwner(window.window());
        ::ShowWindow(window.window(), SW_SHOW);
        ::SetForegroundWindow(window.window());
        ::SetActiveWindow(window.window());
    }

    Win32MessageService boxes;
    test::ScriptedDialog dialog;
    Formatter window{boxes, dialog};
};

// As in a dialog: Space presses the same button again, without a click or Tab first.
TEST_F(FormatterWin32BoxTest, AfterAMessageBoxTheControlThatHadTheFocusHasItAgain) {
    const HWND import = window.control("cmdImport");
    ::SetFocus(import);
    ASSERT_EQ(::GetFocus(), import);
    bool shown = false;
    {
        const test::DialogDriver driver(L"Error", [&](HWND box) {
            shown = true;
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        ::SendMessageW(import, BM_CLICK, 0, 0);  // "No input files specified."
    }
    EXPECT_TRUE(shown);
    EXPECT_EQ(::GetFocus(), import);
}

// Closing the window while the progress window is up ends the run as Cancel would, with its
// rows on disk, and the program's loop ends: no program is left running without a window.
TEST(FormatterWin32CloseTest, ClosingTheWindowDuringARunEndsTheProgram) {
    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    std::vector<std::string> paths;
    for (int i = 1; i <= 6; ++i) {
        paths.push_back(dir.file("J" + std::to_string(i) + ".TXT"));
        test::writeFile(paths.back(), "Time of report=" + std::to_string(i) + "\r\n");
    }
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    HWND main = nullptr;
    std::chrono::steady_clock::time_point now;
    int readings = 0;
    // 400 ms a reading: the progress window is up before the third file; the close comes
    // before the fourth.
    Formatter window(boxes, dialog, [&] {
        if (++readings == 5) {
            ::PostMessageW(main, WM_CLOSE, 0, 0);
        }
        now += std::chrono::milliseconds(400);
        return now;
    });
    main = window.window();
    dialog.choices.push_back(paths);
    ::SendMessageW(window.control("cmdBrowseInputFile"), BM_CLICK, 0, 0);
    ::SetWindowTextW(window.control("txtOutputFile"), wideOf(dir.file("out.csv")).c_str());
    ::PostMessageW(window.control("cmdImport"), BM_CLICK, 0, 0);
    // Should the program's loop go on after all, this ends it, with a code of its own.
    const DWORD thread = ::GetCurrentThreadId();
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < 300 && !ended; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            ::PostThreadMessageW(thread, WM_QUIT, 99, 0);
        }
    });
    const int code = window.run();
    ended = true;
    watchdog.join();
    EXPECT_EQ(code, 0) << "the program's loop went on without its window";
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(boxes.shown, std::vector{messages::importTerminated()});
    EXPECT_EQ(test::readFile(dir.file("out.csv")), "J1.TXT,1\r\nJ2.TXT,2\r\nJ3.TXT,3\r\n");
}

// Where the drop lands decides which box takes it; what the files become is the window state's.
TEST_F(FormatterWin32Test, FilesDroppedAnywhereButTheOutputBoxBecomeTheSelection) {
    EXPECT_NE(::GetWindowLongW(window.window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    write3();
    for (const std::string_view on : {"Label3", "txtInputFile", "cmdImport"}) {
        SCOPED_TRACE(std::string(on));
        dialog.choices.push_back(std::vector{dir.file("JOB2.TXT")});
        click("cmdBrowseInputFile");
        drop({dir.file("JOB3.TXT"), dir.file("JOB1.TXT")}, on);
        EXPECT_EQ(window.inputFiles(), (std::vector<std::string>{"JOB3.TXT", "JOB1.TXT"}));
        EXPECT_EQ(textOfWindow(window.control("txtInputFile")), "JOB3.TXT JOB1.TXT");
        EXPECT_EQ(textOfWindow(window.control("txtOutputFile")), "");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FormatterWin32Test, OneFileDroppedOnTheOutputBoxIsItsFullPath) {
    write3();
    type("txtOutputFile", "typed.csv");
    drop({dir.file("JOB2.TXT")}, "txtOutputFile");
    EXPECT_EQ(textOfWindow(window.control("txtOutputFile")), dir.file("JOB2.TXT"));
    EXPECT_TRUE(window.inputFiles().empty());
    EXPECT_EQ(textOfWindow(window.control("txtInputFile")), "");
    EXPECT_TRUE(boxes.shown.empty());
}

// Sizes the system takes, not scales: its own for this screen in the window, every one in the file.
TEST_F(FormatterWin32Test, TheIconComesInTheSizesTheScreenShows) {
    for (const auto& [which, metric] :
         {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
        auto* const icon =
            reinterpret_cast<HICON>(::SendMessageW(window.window(), WM_GETICON, which, 0));
        ASSERT_NE(icon, nullptr) << which;
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        const win32::UniqueBitmap colours(info.hbmColor);
        const win32::UniqueBitmap mask(info.hbmMask);
        BITMAP picture{};
        ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof picture,
                     &picture);
        EXPECT_EQ(picture.bmWidth, ::GetSystemMetrics(metric)) << which;
    }
    // The icon's directory in the program: six bytes, then fourteen a picture, its width first.
    const HRSRC found = ::FindResourceW(nullptr, L"IDI_ICON1", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* directory =
        static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found)));
    std::vector<int> widths;
    for (int i = 0; i < directory[4]; ++i) {
        const int width = directory[6 + 14 * i];
        widths.push_back(width == 0 ? 256 : width);
    }
    EXPECT_EQ(widths, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

// The program's icon as drawn: each picture but the 256-pixel PNG in 256 colours, and what the
// 16 and 32-pixel ones show in black, white and blue only.
TEST(FormatterWin32IconTest, ThePicturesHave256ColoursAndShowBlackWhiteAndBlueOnly) {
    const HRSRC found = ::FindResourceW(nullptr, L"IDI_ICON1", RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const auto* directory =
        static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found)));
    for (std::ptrdiff_t i = 0; i < directory[4]; ++i) {
        const BYTE* entry = directory + 6 + 14 * i;
        const std::ptrdiff_t width = entry[0] == 0 ? 256 : entry[0];
        SCOPED_TRACE(width);
        const WORD id = static_cast<WORD>(entry[12] | (entry[13] << 8));
        const HRSRC picture = ::FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_NE(picture, nullptr);
        const auto* bytes =
            static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, picture)));
        if (width == 256) {
            EXPECT_EQ(std::memcmp(bytes, "\x89PNG", 4), 0);
            continue;
        }
        BITMAPINFOHEADER header{};
        std::memcpy(&header, bytes, sizeof header);
        EXPECT_EQ(header.biBitCount, 8);
        if (header.biBitCount != 8 || (width != 16 && width != 32)) {
            continue;
        }
        const BYTE* palette = bytes + header.biSize;  // blue, green, red, unused
        const BYTE* pixels =
            palette + std::size_t{4} * (header.biClrUsed != 0 ? header.biClrUsed : 256);
        const std::ptrdiff_t stride = (width + 3) / 4 * 4;
        const BYTE* mask = pixels + stride * width;
        const std::ptrdiff_t maskStride = (width + 31) / 32 * 4;
        int odd = 0;
        for (std::ptrdiff_t y = 0; y < width; ++y) {
            for (std::ptrdiff_t x = 0; x < width; ++x) {
                if ((mask[y * maskStride + x / 8] & (0x80 >> (x % 8))) != 0) {
                    continue;  // transparent
                }
                const BYTE* colour = palette + std::ptrdiff_t{4} * pixels[y * stride + x];
                const bool black = colour[0] == 0 && colour[1] == 0 && colour[2] == 0;
                const bool white = colour[0] == 255 && colour[1] == 255 && colour[2] == 255;
                const bool blue = colour[0] == 255 && colour[1] == 0 && colour[2] == 0;
                odd += black || white || blue ? 0 : 1;
            }
        }
        EXPECT_EQ(odd, 0) << "pixels of another colour";
    }
}

// What a screen reader asks each control for, the way it asks: through its accessible object.
TEST_F(FormatterWin32Test, ScreenReadersHearADescriptionAfterEachName) {
    for (const form::Control& made : form::kControls) {
        if (made.description.empty()) {
            continue;
        }
        SCOPED_TRACE(std::string(made.name));
        IAccessible* accessible = nullptr;
        ASSERT_TRUE(SUCCEEDED(::AccessibleObjectFromWindow(
            window.control(made.name), static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
            reinterpret_cast<void**>(&accessible))));
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR description = nullptr;
        const HRESULT asked = accessible->get_accDescription(self, &description);
        accessible->Release();
        if (FAILED(asked) || description == nullptr) {
            GTEST_SKIP() << "this system's controls read out no annotated description";
        }
        EXPECT_EQ(utf8Of(description), made.description);
        ::SysFreeString(description);
    }
}

}  // namespace
