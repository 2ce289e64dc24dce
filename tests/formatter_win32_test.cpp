/*
 * Drives a real Win32 Formatter window through its child controls with plain Windows API calls,
 * while ScriptedMessages and ScriptedDialog answer in the user's place and record what was asked.
 * Layout tests compare every control's rect and font with form::kControls scaled by form::toPixels
 * to the screen DPI, and again after each WM_DPICHANGED. Event tests click buttons with BM_CLICK
 * or set box text, then check the messages recorded in boxes, the text left in the boxes and the
 * files written in the temporary folder. Answers and choices must be queued before the click that
 * uses them.
 */
#include "main_window/formatter_win32.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/win32_text.h"
#include "test_support.h"

namespace {

// GetWindowRect gives screen coordinates; MapWindowPoints from the screen (nullptr) to the parent
// maps the RECT as its two corner POINTs, giving the parent-client position the table is written
// in. If either call fails, the zeroed or screen rect fails the comparison rather than crashing.
RECT clientRectOf(HWND control) {
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The buffer is zeroed, so a failed GetClassNameW yields an empty string; a class name of 64 or
// more wide characters comes back cut short.
std::string classOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return utf8Of(name);
}

// WM_GETFONT returns the control's HFONT, and GetObjectW copies its LOGFONTW; a control with no
// font set leaves every field zero, which then fails the face name check.
LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
                 &font);
    return font;
}

// LOGPIXELSY of the screen DC is the DPI the window is first laid out at; the DC is released so
// repeated calls hold none.
int screenDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

class FormatterWin32Test : public testing::Test {
protected:
    // BM_CLICK sent with SendMessageW runs the button's handler before returning, so each test
    // checks its results right after the click.
    void click(std::string_view name) { ::SendMessageW(window.control(name), BM_CLICK, 0, 0); }
    // Sets the box's text directly, converted from UTF-8 to wide characters, without typing
    // keystrokes.
    void type(std::string_view box, const std::string& text) {
        ::SetWindowTextW(window.control(box), wideOf(text).c_str());
    }
    // Each file's first line is "Time of report=" followed by its own name, so the value taken
    // from JOB1.TXT is "JOB1.TXT" and its output row reads "JOB1.TXT,JOB1.TXT".
    void write3() {
        for (const char* name : {"JOB1.TXT", "JOB2.TXT", "JOB3.TXT"}) {
            test::writeFile(dir.file(name), std::string("Time of report=") + name + "\r\n");
        }
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    // Declared last, the window is built after the scripted boxes and dialog it is handed and
    // destroyed before them.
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
        // The expected height is negative, meaning character height in pixels: points times dpi
        // over 72, rounded; were the points 12 at 144 dpi, that is 24, so lfHeight is -24.
        EXPECT_EQ(font.lfHeight,
                  -static_cast<int>(
                      std::lround((title ? form::kTitlePoints : form::kDialogPoints) * dpi / 72)));
        // Title controls must be bold and italic, and every other control neither.
        EXPECT_EQ(font.lfWeight >= FW_BOLD, title);
        EXPECT_EQ(font.lfItalic != 0, title);
    }
}

TEST_F(FormatterWin32Test, IsBuiltFromTheTable) {
    const int dpi = screenDpi();
    EXPECT_EQ(textOfWindow(window.window()), "Quillet Version 1.2");
    RECT client{};
    ::GetClientRect(window.window(), &client);
    // GetClientRect puts left and top at zero, so right and bottom are the client width and
    // height.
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
            // No button may carry the default-push style bit.
            EXPECT_EQ(::GetWindowLongW(control, GWL_STYLE) & BS_DEFPUSHBUTTON, 0) << "a default";
        }
    }
}

// Moved to a monitor of another DPI, the window takes the size the system suggests and lays its
// controls and fonts out again; and again on the way back, from the new layout, not the first.
// The rects stay within the test's 1024 by 768 screen, which Wine keeps a window inside.
TEST_F(FormatterWin32Test, ADpiChangeLaysTheWindowOutAgain) {
    // One DPI change: the DPI sent for both axes and the frame rect the system would suggest with
    // it.
    struct Move {
        int dpi;
        RECT suggested;
    };
    // The last move goes back to the screen's own DPI, so the first layout must be restored from
    // the 192 dpi one.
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
    // A DPI change must raise no message box.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FormatterWin32Test, TabOrderStartsAtTheInputBox) {
    EXPECT_EQ(::GetFocus(), window.control("txtInputFile"));
    HWND at = window.control("txtInputFile");
    std::vector<std::string_view> order;
    // Walks forward as many steps as kTabOrder has entries, naming each control reached by its
    // handle; the walk wraps, so the input box comes last in expected.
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
    // The dialog gives full paths; the input box shows only the names, joined by single spaces.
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
    // JOB2.TXT's first line has no "Time of report=" key, so each import asks the yes-or-no
    // invalid-data question about it.
    test::writeFile(dir.file("JOB2.TXT"), "bad\r\n");
    const std::vector<std::string> three = {dir.file("JOB1.TXT"), dir.file("JOB2.TXT"),
                                            dir.file("JOB3.TXT")};
    dialog.choices.push_back(three);
    click("cmdBrowseInputFile");
    type("txtOutputFile", dir.file("out.txt"));
    // Yes skips JOB2.TXT: shown[0] is the question and shown[1] the summary of one file with
    // errors.
    boxes.answer(Answer::Yes);
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, "Import completed, errors encountered in 1 file(s)");
    // No ends the import: shown[2] is the question again and shown[3] the termination notice.
    boxes.answer(Answer::No);
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 4u);
    EXPECT_EQ(boxes.shown[3].text, "Import terminated without completing.");
    // With JOB2.TXT gone the import adds only one box, the missing-input report, and asks no
    // question.
    std::filesystem::remove(nativePath(dir.file("JOB2.TXT")));
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 5u);
    EXPECT_EQ(boxes.shown[4], messages::inputFileMissing(dir.file("JOB2.TXT")));
}

TEST_F(FormatterWin32Test, ACancelledChoiceIsSilent) {
    type("txtOutputFile", "typed.csv");
    // A nullopt choice is a cancel: the typed output name stays and no box appears.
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
    // The refusal comes as a failure report, its description followed by CRLF and the error
    // number.
    EXPECT_TRUE(
        boxes.shown[0].text.ends_with("Choose files from one folder only.\r\n"
                                      "Error number = 20477"))
        << boxes.shown[0].text;
    // The refused choice clears the input files, yet the box keeps the text of the first choice.
    EXPECT_TRUE(window.inputFiles().empty());
    EXPECT_EQ(textOfWindow(window.control("txtInputFile")), "JOB1.TXT");
}

}  // namespace
