/*
 * Runs the Formatter window against QtFileDialog, Qt's real file dialog, and answers each dialog
 * the way a person would: by typing into its name box and pressing Enter. test::ModalDriver hands
 * the next modal widget to open to a callback. A callback may register the next callback, which is
 * how a warning raised inside the dialog, and the dialog again after it, are answered in turn.
 * SetUp parents the dialog to the window, shows the window, and starts each test in its temporary
 * folder.
 */
#include "platform/file_dialog_qt.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "gui_support.h"
#include "main_window/formatter.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Types into the dialog's file name box and presses Enter, as a person would.
void typeAndAccept(QWidget* modal, const QString& text) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    // An ASSERT in this void helper ends only the helper; the test is still marked as failed.
    ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // Qt's dialog drops a stale selection only while its name box has the focus.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    name->setFocus();
    name->selectAll();  // typing replaces whatever the dialog put there
    QTest::keyClicks(name, text);
    QTest::keyClick(name, Qt::Key_Return);
}

class FileDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Runs after every member is built, so the current directory change here applies after
        // keepDirectory has been made.
        dialog.setParentWidget(&window);
        window.show();
        fs::current_path(dir.path());
    }
    void click(const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    QtFileDialog dialog;
    Formatter window{boxes, dialog};
    test::ModalDriver driver;
};

TEST_F(FileDialogTest, TwoFilesChosenInQtsDialogBecomeTheSelection) {
    fs::create_directory(dir.file("stats"));
    for (const char* name : {"b.txt", "a.txt", "c.txt"}) {
        test::writeFile(dir.file(std::string("stats/") + name), "Time of report=t\r\n");
    }
    fs::current_path(dir.file("stats"));
    driver.whenOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // An open dialog for inputs allows several existing files and shows only the text filter.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Text (*.txt)"});
        // It opens where the last choice left the current directory.
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.file("stats"));
        typeAndAccept(modal, "b.txt");
    });
    click("cmdBrowseInputFile");
    ASSERT_EQ(window.inputFiles(), std::vector<std::string>{"b.txt"});

    // Quoted names are how Qt's name box takes several files; the window keeps the order typed, c
    // before a.
    driver.whenOpens([&](QWidget* modal) { typeAndAccept(modal, "\"c.txt\" \"a.txt\""); });
    click("cmdBrowseInputFile");
    EXPECT_EQ(window.inputFiles(), (std::vector<std::string>{"c.txt", "a.txt"}));
    EXPECT_EQ(window.inputFolder(), dir.file("stats") + "/");
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("stats")));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FileDialogTest, TheSaveDialogRefusesAReadOnlyFile) {
    test::writeFile(dir.file("locked.txt"), "keep me");
    // With only read permissions left, the user may not write the file, which makes the save
    // dialog refuse it.
    fs::permissions(dir.file("locked.txt"), fs::perms::owner_read | fs::perms::group_read);
    QString refusal;
    driver.whenOpens([&](QWidget* dialogWidget) {
        // QPointer goes null if the dialog is deleted. It is captured by value so the nested
        // callback keeps its own copy after this one returns.
        QPointer<QWidget> dialog = dialogWidget;
        // Registered before typing, because the warning opens while this callback is still running
        // typeAndAccept.
        driver.whenOpens([&, dialog](QWidget* warning) {
            auto* box = qobject_cast<QMessageBox*>(warning);
            ASSERT_NE(box, nullptr);
            refusal = box->text();
            box->accept();
            // The dialog is still open for another name.
            driver.whenOpens([](QWidget* again) { typeAndAccept(again, "new.txt"); });
        });
        typeAndAccept(dialog, "locked.txt");
    });
    click("cmdBrowseOutputFile");
    // The refusal names the full path, then two lines telling the user why and what to do.
    EXPECT_EQ(refusal.toStdString(),
              dir.file("locked.txt") + "\nThis file is read-only.\nChoose another name.");
    EXPECT_EQ(window.findChild<QLineEdit*>("txtOutputFile")->text().toStdString(),
              dir.file("new.txt"));
    // Nothing was written to the read-only file.
    EXPECT_EQ(test::readFile(dir.file("locked.txt")), "keep me");
}

TEST_F(FileDialogTest, ACancelledDialogLeavesTheOutputBoxAsItWas) {
    window.findChild<QLineEdit*>("txtOutputFile")->setText("typed.csv");
    // Escape cancels the save dialog without a choice, so the typed name survives and no message
    // appears.
    driver.whenOpens([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    click("cmdBrowseOutputFile");
    EXPECT_EQ(window.findChild<QLineEdit*>("txtOutputFile")->text(), "typed.csv");
    EXPECT_TRUE(boxes.shown.empty());
}

}  // namespace
