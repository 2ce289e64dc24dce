/*
 * Tests the Qt Formatter window against scripted message boxes and a scripted file dialog. It
 * covers the fixed layout, fonts, tab order, keys, icon and accessible names, then what the Browse
 * and Import buttons do. Browse takes whatever paths were queued on the dialog, and Import runs
 * the conversion on the GUI thread. Each test therefore reads its results from the recorded
 * message boxes and the files written in its own temporary folder.
 */
#include "qt/formatter.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>

#include "gui_support.h"
#include "main_window/form.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// Members are built in declaration order, so the message and dialog fakes exist before window
// takes them, and they outlive it when the fixture is torn down.
class FormatterTest : public testing::Test {
protected:
    // A missing widget is recorded as a failure but does not stop the test: EXPECT lets find
    // return, so the caller gets null.
    template <class T = QWidget>
    T* find(const char* name) {
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    void type(const char* box, const std::string& text) {
        QTest::keyClicks(find<QLineEdit>(box), QString::fromStdString(text));
    }
    std::string boxText(const char* name) { return find<QLineEdit>(name)->text().toStdString(); }
    // Queues the paths the scripted dialog will hand back, then presses Browse so the window takes
    // them as its selection.
    void chooseInputs(const Paths& paths) {
        dialog.choices.push_back(paths);
        click("cmdBrowseInputFile");
    }
    void chooseOutput(const std::string& path) {
        dialog.choices.push_back(Paths{path});
        click("cmdBrowseOutputFile");
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    Formatter window{boxes, dialog};
};

TEST_F(FormatterTest, IsLaidOutAsDrawn) {
    struct Control {
        const char* name;
        const char* kind;
        const char* text;
        QRect geometry;
    };
    const std::vector<Control> controls = {
        {"Label4", "QLabel", "Varnis Tormelo Quillet", {144, 0, 289, 25}},
        {"Label3",
         "QLabel",
         "This program creates a comma delimited file from one or more Tormelo job statistics "
         "files.",
         {144, 24, 281, 41}},
        {"Label1", "QLabel", "Job Statistics Files:", {8, 80, 121, 17}},
        {"txtInputFile", "QLineEdit", "", {104, 80, 329, 19}},
        {"cmdBrowseInputFile", "QPushButton", "Browse...", {440, 80, 65, 25}},
        {"Label2", "QLabel", "Output File:", {32, 120, 65, 17}},
        {"txtOutputFile", "QLineEdit", "", {104, 120, 329, 19}},
        {"cmdBrowseOutputFile", "QPushButton", "Browse...", {440, 120, 65, 25}},
        {"cmdImport", "QPushButton", "Generate Output File", {432, 168, 81, 33}},
        {"cmdExit", "QPushButton", "Exit", {528, 168, 73, 33}},
    };
    EXPECT_EQ(window.windowTitle(), "Quillet Version 1.2");
    // Minimum and maximum both equal the drawn size, so the window cannot be resized.
    EXPECT_EQ(window.minimumSize(), QSize(605, 247));
    EXPECT_EQ(window.maximumSize(), QSize(605, 247));
    for (const auto& c : controls) {
        QWidget* widget = find(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.kind)) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        EXPECT_TRUE(widget->isEnabled()) << c.name;
        // The text property is read the same way for every kind, so each line edit must start
        // empty and each label and button must show its caption.
        const QVariant text = widget->property("text");
        EXPECT_EQ(text.toString(), c.text) << c.name;
    }
    // findChildren searches all descendants, so any widget under the window that is missing from
    // the table makes the counts differ.
    EXPECT_EQ(window.findChildren<QWidget*>().size(), controls.size());
}

TEST_F(FormatterTest, LabelsLookAsDrawn) {
    const QFont title = find<QLabel>("Label4")->font();
    EXPECT_TRUE(title.bold());
    EXPECT_TRUE(title.italic());
    EXPECT_DOUBLE_EQ(title.pointSizeF(), 11.25);
    // Arial first; its metric twin where Arial is missing, as it is here.
    EXPECT_EQ(title.families().value(0), "Arial");
    EXPECT_TRUE(title.families().contains("Liberation Sans"));
    EXPECT_EQ(find<QLabel>("Label4")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(find<QLabel>("Label3")->wordWrap());
    EXPECT_TRUE(find<QLabel>("Label2")->alignment() & Qt::AlignRight);
    EXPECT_TRUE(find<QLabel>("Label1")->alignment() & Qt::AlignLeft);
    EXPECT_DOUBLE_EQ(window.font().pointSizeF(), 8.25);
    // Arial's metrics, which the layout was measured in.
    EXPECT_EQ(QFontInfo(window.font()).family(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(find<QLabel>("Label4")->font()).family(), "Liberation Sans");
    // Where the text box overlaps its label, the box is drawn on top.
    const QObjectList order = window.children();
    // Qt paints later siblings over earlier ones, so the box must come after its label in
    // children().
    EXPECT_GT(order.indexOf(find("txtInputFile")), order.indexOf(find("Label1")));
}

// In a font without Arial's metrics the captions would run into their neighbours.
TEST_F(FormatterTest, EveryCaptionFitsWhereItIsDrawn) {
    // Measures the caption in the given room with the given flags and fails if it is wider or
    // taller. It returns the height so a wrapped caption can be checked.
    const auto fits = [](QWidget* widget, const QRect& room, int flags) {
        const QString text = widget->property("text").toString();
        const QRect needed = QFontMetrics(widget->font()).boundingRect(room, flags, text);
        EXPECT_LE(needed.width(), room.width()) << text.toStdString();
        EXPECT_LE(needed.height(), room.height()) << text.toStdString();
        return needed.height();
    };
    QWidget* label1 = find("Label1");
    // Label1 is 121 wide from x 8, but the input box starts at x 104, so its caption must fit in
    // the 96 pixels left of the box.
    fits(label1, {0, 0, find("txtInputFile")->x() - label1->x(), label1->height()}, 0);
    for (const char* name : {"Label2", "Label4"}) {
        fits(find(name), find(name)->rect(), 0);
    }
    fits(find("Label3"), find("Label3")->rect(), Qt::TextWordWrap);
    for (const char* name : {"cmdBrowseInputFile", "cmdBrowseOutputFile", "cmdExit"}) {
        // The room excludes two pixels on each side for the button's frame.
        fits(find(name), find(name)->rect().adjusted(2, 2, -2, -2), 0);
    }
    QWidget* import = find("cmdImport");
    const QFontMetrics metrics(import->font());
    // The Import caption must not fit on one line across the 81-pixel button, yet must fit inside
    // it on more than one line.
    EXPECT_GT(metrics.horizontalAdvance("Generate Output File"), import->width())
        << "the caption would fit on one line";
    const int height = fits(import, import->rect().adjusted(2, 2, -2, -2), Qt::TextWordWrap);
    EXPECT_GT(height, metrics.height()) << "the caption does not wrap";
}

// The input box starts with the focus. Six Tabs pass the five other focusable controls in the
// listed order, which is not screen order, and wrap back to the start.
TEST_F(FormatterTest, TabOrderStartsAtTheInputBox) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), find("txtInputFile"));
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    const std::vector<std::string> expected = {
        "cmdImport",           "txtOutputFile", "cmdBrowseInputFile",
        "cmdBrowseOutputFile", "cmdExit",       "txtInputFile"};
    EXPECT_EQ(order, expected);
}

TEST_F(FormatterTest, EnterInATextBoxPressesNoButton) {
    window.show();
    // Return in a box must not press Import, which with no inputs would show a message, and Escape
    // must not close the window.
    type("txtOutputFile", dir.file("out.csv"));
    QTest::keyClick(find("txtOutputFile"), Qt::Key_Return);
    QTest::keyClick(find("txtOutputFile"), Qt::Key_Escape);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(window.isVisible());
}

// As on Windows: a focused button is pressed by Enter, on either keyboard block, and by Space.
TEST_F(FormatterTest, EnterOrSpaceOnAFocusedButtonPressesIt) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* import = find("cmdImport");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(static_cast<int>(key));
        // Cleared each time so that every key has to produce its own message.
        boxes.shown.clear();
        import->setFocus();
        // Key_Enter is the keypad key, so it is sent with the keypad modifier.
        QTest::keyClick(import, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // No inputs are chosen, so the no-input message shows that the press reached Import.
        EXPECT_EQ(boxes.shown, std::vector{messages::noInputFiles()});
    }
}

// Every size the desktop installs: a task switcher scales none up.
TEST_F(FormatterTest, IconHasEveryInstalledSizeInBlackWhiteAndBlue) {
    const QIcon icon = window.windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_EQ(
        sizes,
        (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
    for (const QSize& size : sizes) {
        // Converting to ARGB32 gives every pixel the same layout before it is inspected.
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), size);
        int odd = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Fully transparent pixels are skipped. Any other pixel must be exactly black,
                // white or pure blue once its alpha is masked off.
                const QRgb rgb = pixel & 0xFFFFFF;
                odd += qAlpha(pixel) != 0 && rgb != 0x000000 && rgb != 0xFFFFFF && rgb != 0x0000FF;
            }
        }
        EXPECT_EQ(odd, 0) << "pixels of another colour at " << size.width();
    }
}

// What a screen reader names a control by: a text box's label, any other control's caption.
std::string_view spokenNameOf(const form::Control& control) {
    if (control.labelledBy.empty()) {
        return control.caption;
    }
    // A text box's label is found by name in the same table. A dangling name yields a text no
    // control speaks, so the comparison fails.
    const auto* label =
        std::ranges::find(form::kControls, control.labelledBy, &form::Control::name);
    return label != form::kControls.end() ? label->caption : "(no such label)";
}

// Both Browse buttons keep their caption; what tells them apart is said after it.
TEST_F(FormatterTest, AssistiveTechnologyTellsEveryControlApart) {
    std::set<std::pair<QString, QString>> heard;
    std::size_t controls = 0;
    for (const form::Control& made : form::kControls) {
        // Labels are left out, since a text box takes its label's caption as its spoken name.
        if (made.kind == form::Kind::Label) {
            continue;
        }
        const std::string control(made.name);
        EXPECT_FALSE(made.description.empty()) << control << " has nothing to tell it apart";
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(find(control.c_str()));
        ASSERT_NE(accessible, nullptr) << control;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), spokenNameOf(made)) << control;
        EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), made.description)
            << control;
        // Each checked control adds its name and description pair to a set. A set smaller than the
        // count means two controls sound the same, as the two Browse buttons would without their
        // descriptions.
        heard.emplace(accessible->text(QAccessible::Name),
                      accessible->text(QAccessible::Description));
        ++controls;
    }
    EXPECT_EQ(heard.size(), controls) << "two controls sound alike";
    // The role a screen reader presents as a frame (AT-SPI); Qt 6.8 makes the window's object as
    // the title is set, so that a role given later never showed.
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->role(), QAccessible::Window);
    EXPECT_EQ(frame->text(QAccessible::Name), "Quillet Version 1.2");
}

// Set or pasted, past the 32767 characters where a text box stops by default.
TEST_F(FormatterTest, TextBoxesTakeTextOfAnyLength) {
    // 40000 is past the 32767 default. setText leaves the cursor at the end, so insert appends a
    // second copy, giving 80000.
    const QString longText(40000, QChar('x'));
    for (const char* name : {"txtInputFile", "txtOutputFile"}) {
        auto* box = find<QLineEdit>(name);
        box->setText(longText);
        EXPECT_EQ(box->text().size(), 40000) << name;
        box->insert(longText);
        EXPECT_EQ(box->text().size(), 80000) << name;
    }
}

TEST_F(FormatterTest, TextTypedIntoTheInputBoxAddsNoFiles) {
    test::writeFile(dir.file("JOB1.TXT"), "Time of report=t\r\n");
    std::filesystem::current_path(dir.path());
    // Typing a name does not make a selection, so Import still reports no inputs and creates no
    // output.
    type("txtInputFile", "JOB1.TXT");
    type("txtOutputFile", dir.file("out.csv"));
    click("cmdImport");
    EXPECT_EQ(boxes.shown, std::vector{messages::noInputFiles()});
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.csv")));
}

TEST_F(FormatterTest, AFullPathTypedIntoTheOutputBoxIsWhereTheRunWrites) {
    test::writeFile(dir.file("JOB1.TXT"), "Time of report=t1\r\nPages=1\r\n");
    test::writeFile(dir.file("JOB2.TXT"), "Time of report=t2\r\nPages=2\r\n");
    dialog.choices.push_back(std::vector{dir.file("JOB1.TXT"), dir.file("JOB2.TXT")});
    click("cmdBrowseInputFile");
    std::filesystem::create_directory(dir.file("elsewhere"));
    // The typed full path is used as it stands, in a folder other than the inputs' folder.
    type("txtOutputFile", dir.file("elsewhere/out.csv"));
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Import completed successfully, file(s) processed = 2");
    // Each row is the bare name, the report time and the page count, ending in CRLF.
    EXPECT_EQ(test::readFile(dir.file("elsewhere/out.csv")), "JOB1.TXT,t1,1\r\nJOB2.TXT,t2,2\r\n");
}

// The run works on the GUI thread: the busy cursor is all the feedback it gets.
TEST_F(FormatterTest, TheMouseShowsBusyWhileTheRunWorks) {
    std::vector<Qt::CursorShape> shapes;
    test::ScriptedMessages watcher;
    // Samples the override cursor at the moment each message is shown, recording an arrow when
    // there is none.
    watcher.watch = [&](const Message&) {
        const QCursor* cursor = QApplication::overrideCursor();
        shapes.push_back(cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    };
    Formatter watched(watcher, dialog);
    // With no inputs, Import shows exactly one message, so a single busy cursor is expected, and
    // none is left afterwards.
    QTest::mouseClick(watched.findChild<QPushButton*>("cmdImport"), Qt::LeftButton);
    EXPECT_EQ(shapes, std::vector{Qt::WaitCursor});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FormatterTest, ExitEndsTheProgramWithoutAWord) {
    // An empty input file is chosen so that the window holds a selection when Exit is pressed.
    test::writeFile(dir.file("JOB1.TXT"), "");
    dialog.choices.push_back(std::vector{dir.file("JOB1.TXT")});
    click("cmdBrowseInputFile");
    window.show();
    // The click runs once the event loop starts. If Exit fails to end the loop, the second timer
    // ends it with 99 after five seconds, so a 0 from exec shows Exit ended it.
    QTimer::singleShot(0, &window, [this] { click("cmdExit"); });
    QTimer::singleShot(5000, &window, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(boxes.shown.empty());
}

// What the two Browse buttons do.

TEST_F(FormatterTest, TheInputButtonShowsTheOpenDialogAndTheBoxTheChoice) {
    // The selection keeps bare names and the box shows them joined by spaces. shown[0].open marks
    // the open dialog rather than the save dialog.
    chooseInputs({dir.file("JOB1.TXT"), dir.file("JOB2.TXT")});
    EXPECT_EQ(window.inputFiles(), (Paths{"JOB1.TXT", "JOB2.TXT"}));
    EXPECT_EQ(boxText("txtInputFile"), "JOB1.TXT JOB2.TXT");
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(dialog.shown[0].open);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FormatterTest, NamesWithSpacesAndNonAsciiNamesAreConverted) {
    fs::create_directory(dir.file("my stats"));
    const std::string folder = dir.file("my stats") + "/";
    test::writeFile(folder + "job report 1.txt", "Time of report=t1\r\n");
    test::writeFile(folder + "résumé 2.txt", "Time of report=t2\r\n");
    // Spaces and accented letters are kept, both in the selection and in the output rows. With no
    // Pages line, each row holds only the name and the time.
    chooseInputs({folder + "job report 1.txt", folder + "résumé 2.txt"});
    EXPECT_EQ(window.inputFiles(), (Paths{"job report 1.txt", "résumé 2.txt"}));
    EXPECT_EQ(boxText("txtInputFile"), "job report 1.txt résumé 2.txt");
    type("txtOutputFile", dir.file("out put.csv"));
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Import completed successfully, file(s) processed = 2");
    EXPECT_EQ(test::readFile(dir.file("out put.csv")),
              "job report 1.txt,t1\r\nrésumé 2.txt,t2\r\n");
}

// open false means the save dialog, and the box gets the full path rather than a bare name.
TEST_F(FormatterTest, TheOutputButtonShowsTheSaveDialogAndTheBoxTheChoice) {
    chooseOutput(dir.file("SUMMARY.TXT"));
    EXPECT_EQ(boxText("txtOutputFile"), dir.file("SUMMARY.TXT"));
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_FALSE(dialog.shown[0].open);
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
