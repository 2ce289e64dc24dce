#include "qt/formatter.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <filesystem>

#include "qt/bytes.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

QUrl urlOf(const std::string& path) {
    return QUrl::fromLocalFile(fromBytes(path));
}

// Files dragged from a file manager onto the window, as Qt hands them over.
class FormatterDropTest : public testing::Test {
protected:
    FormatterDropTest() {
        for (const char* name : {"A.TXT", "JOB1.TXT", "JOB2.TXT", "sub/JOB3.TXT"}) {
            fs::create_directories(fs::path(dir.file(name)).parent_path());
            test::writeFile(dir.file(name), std::string("Time of report=") + name + "\r\n");
        }
    }
    QLineEdit* box(const char* name) { return window.findChild<QLineEdit*>(name); }
    std::string boxText(const char* name) { return toBytes(box(name)->text()); }
    /// Drops urls on target and lets the drop's handler run; whether the drop was taken.
    bool drop(QWidget* target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter({4, 4}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        dropped.ignore();
        QApplication::sendEvent(target, &dropped);
        QCoreApplication::processEvents();
        return enter.isAccepted() && dropped.isAccepted();
    }
    void chooseInputs(const Paths& paths) {
        dialog.choices.push_back(paths);
        window.findChild<QPushButton*>("cmdBrowseInputFile")->click();
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    Formatter window{boxes, dialog};
};

// The drop reaches the window's state; what it makes of the files is the state's.
TEST_F(FormatterDropTest, FilesDroppedOnTheWindowOrTheInputBoxBecomeTheSelection) {
    for (QWidget* target : std::initializer_list<QWidget*>{&window, box("txtInputFile")}) {
        SCOPED_TRACE(target->objectName().toStdString());
        chooseInputs({dir.file("A.TXT")});
        EXPECT_TRUE(drop(target, {urlOf(dir.file("JOB2.TXT")), urlOf(dir.file("JOB1.TXT"))}));
        EXPECT_EQ(window.inputFiles(), (Paths{"JOB2.TXT", "JOB1.TXT"}));
        EXPECT_EQ(boxText("txtInputFile"), "JOB2.TXT JOB1.TXT");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

// Only the window sees the drop's links; a file manager may give more than local files.
TEST_F(FormatterDropTest, AnItemThatIsNotALocalFileIsRefusedAndChangesNothing) {
    chooseInputs({dir.file("A.TXT")});
    drop(&window, {urlOf(dir.file("JOB1.TXT")), QUrl("https://example.org/JOB2.TXT")});
    EXPECT_EQ(boxes.shown, std::vector{messages::droppedNotAFile("https://example.org/JOB2.TXT")});
    EXPECT_EQ(window.inputFiles(), Paths{"A.TXT"});
    EXPECT_EQ(boxText("txtInputFile"), "A.TXT");
}

TEST_F(FormatterDropTest, OneFileOnTheOutputBoxIsItsFullPath) {
    chooseInputs({dir.file("A.TXT")});
    box("txtOutputFile")->setText("typed.csv");
    EXPECT_TRUE(drop(box("txtOutputFile"), {urlOf(dir.file("sub/JOB3.TXT"))}));
    EXPECT_EQ(boxText("txtOutputFile"), dir.file("sub/JOB3.TXT"));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(window.inputFiles(), Paths{"A.TXT"});
    EXPECT_EQ(boxText("txtInputFile"), "A.TXT");
}

// Text dragged into a box is the box's to take, as it always was.
TEST_F(FormatterDropTest, OnlyDragsOfFilesAreTaken) {
    QMimeData text;
    text.setText("/not/a/drop.txt");
    for (QWidget* target : std::initializer_list<QWidget*>{&window, box("txtOutputFile")}) {
        QDragEnterEvent enter({4, 4}, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(target, &enter);
        EXPECT_EQ(enter.isAccepted(), target != &window) << target->objectName().toStdString();
    }
    EXPECT_TRUE(window.acceptDrops());
}

}  // namespace
