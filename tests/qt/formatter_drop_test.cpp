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

// What the open dialog would have made of the same files, on the window or on the input box.
TEST_F(FormatterDropTest, FilesFromOneFolderBecomeTheSelectionAsIfChosen) {
    const Paths dropped = {dir.file("JOB2.TXT"), dir.file("JOB1.TXT")};
    chooseInputs(dropped);
    const Paths chosenFiles = window.inputFiles();
    const std::string chosenFolder = window.inputFolder();
    const std::string chosenBox = boxText("txtInputFile");
    ASSERT_EQ(chosenFiles, (Paths{"JOB2.TXT", "JOB1.TXT"}));

    for (QWidget* target : std::initializer_list<QWidget*>{&window, box("txtInputFile")}) {
        SCOPED_TRACE(target->objectName().toStdString());
        chooseInputs({dir.file("A.TXT")});
        fs::current_path(fs::temp_directory_path());
        EXPECT_TRUE(drop(target, {urlOf(dropped[0]), urlOf(dropped[1])}));
        EXPECT_EQ(window.inputFiles(), chosenFiles);
        EXPECT_EQ(window.inputFolder(), chosenFolder);
        EXPECT_EQ(boxText("txtInputFile"), chosenBox);
        // As after the dialog: a bare output name lands beside the inputs.
        EXPECT_EQ(fs::current_path(), dir.path());
    }
    EXPECT_TRUE(boxes.shown.empty());
    box("txtOutputFile")->setText("out.csv");
    window.findChild<QPushButton*>("cmdImport")->click();
    EXPECT_EQ(test::readFile(dir.file("out.csv")), "JOB2.TXT,JOB2.TXT\r\nJOB1.TXT,JOB1.TXT\r\n");
}

// Each refusal names what was wrong and leaves the choice the user had.
TEST_F(FormatterDropTest, WhatIsNotFilesOfOneFolderIsRefusedAndChangesNothing) {
    struct Refusal {
        const char* name;
        QList<QUrl> urls;
        std::string message;
    };
    const std::vector<Refusal> refusals = {
        {"SeveralFolders",
         {urlOf(dir.file("JOB1.TXT")), urlOf(dir.file("sub/JOB3.TXT"))},
         "The chosen files are not all in one folder: " + dir.file("sub/JOB3.TXT") + " is not in " +
             dir.folder() +
             ". Choose files from one folder only.\r\n"
             "Error number = 20477"},
        {"AFolderAmongFiles",
         {urlOf(dir.file("JOB1.TXT")), urlOf(dir.file("sub"))},
         "Dropped item:" + dir.file("sub") + " is not a file. Drop files from one folder only."},
        {"AFileThatIsGone",
         {urlOf(dir.file("GONE.TXT"))},
         "Dropped item:" + dir.file("GONE.TXT") +
             " is not a file. Drop files from one folder only."},
        {"NotALocalFile",
         {urlOf(dir.file("JOB1.TXT")), QUrl("https://example.org/JOB2.TXT")},
         "Dropped item:https://example.org/JOB2.TXT is not a file. Drop files from one folder "
         "only."},
    };
    chooseInputs({dir.file("A.TXT")});
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        boxes.shown.clear();
        drop(&window, refusal.urls);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, refusal.message);
        EXPECT_EQ(window.inputFiles(), Paths{"A.TXT"});
        EXPECT_EQ(window.inputFolder(), dir.folder());
        EXPECT_EQ(boxText("txtInputFile"), "A.TXT");
    }
}

TEST_F(FormatterDropTest, OneFileOnTheOutputBoxIsItsFullPathAndNothingElseIsTaken) {
    chooseInputs({dir.file("A.TXT")});
    box("txtOutputFile")->setText("typed.csv");
    EXPECT_TRUE(drop(box("txtOutputFile"), {urlOf(dir.file("sub/JOB3.TXT"))}));
    EXPECT_EQ(boxText("txtOutputFile"), dir.file("sub/JOB3.TXT"));
    EXPECT_TRUE(boxes.shown.empty());

    drop(box("txtOutputFile"), {urlOf(dir.file("JOB1.TXT")), urlOf(dir.file("JOB2.TXT"))});
    drop(box("txtOutputFile"), {urlOf(dir.file("sub"))});
    EXPECT_EQ(boxes.shown, (std::vector{messages::droppedSeveralOutputs(2),
                                        messages::droppedNotAFile(dir.file("sub"))}));
    EXPECT_EQ(boxText("txtOutputFile"), dir.file("sub/JOB3.TXT"));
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
