#include "qt/file_dialog.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "file_choice/input_choice.h"
#include "file_choice/output_choice.h"
#include "gui_support.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Types into the dialog's file name box and presses Enter, as a person would.
void typeAndAccept(QWidget* modal, const QString& text) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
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

// Presses the button of a question box that the dialog shows, after checking its text.
void answerQuestion(QWidget* modal, const QString& text, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << modal->metaObject()->className();
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    box->button(button)->click();
}

class QtFileDialogTest : public testing::Test {
protected:
    void SetUp() override {
        dialog.setParentWidget(&window);
        window.show();
        fs::current_path(dir.path());
    }
    // The choice as the output button takes it, or "cancelled".
    std::string chooseOutput() {
        try {
            return chooseOutputFile(dialog);
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), failure_number::kCancelled);
            return "cancelled";
        }
    }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    QWidget window;
    QtFileDialog dialog;
    test::ModalDriver driver;
};

TEST_F(QtFileDialogTest, TwoFilesChosenInQtsDialogBecomeTheSelection) {
    fs::create_directory(dir.file("stats"));
    for (const char* name : {"b.txt", "a.txt", "c.txt"}) {
        test::writeFile(dir.file(std::string("stats/") + name), "Time of report=t\r\n");
    }
    fs::current_path(dir.file("stats"));
    driver.whenOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Text (*.txt)"});
        // It opens where the last choice left the current directory.
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.file("stats"));
        typeAndAccept(modal, "b.txt");
    });
    EXPECT_EQ(chooseInputFiles(dialog).names, std::vector<std::string>{"b.txt"});

    driver.whenOpens([&](QWidget* modal) { typeAndAccept(modal, "\"c.txt\" \"a.txt\""); });
    const InputChoice two = chooseInputFiles(dialog);
    EXPECT_EQ(two.names, (std::vector<std::string>{"c.txt", "a.txt"}));
    EXPECT_EQ(two.folder, dir.file("stats") + "/");
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("stats")));
}

TEST_F(QtFileDialogTest, TheSaveDialogRefusesAReadOnlyFile) {
    test::writeFile(dir.file("locked.txt"), "keep me");
    fs::permissions(dir.file("locked.txt"), fs::perms::owner_read | fs::perms::group_read);
    QString refusal;
    driver.whenOpens([&](QWidget* dialogWidget) {
        QPointer<QWidget> dialog = dialogWidget;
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
    EXPECT_EQ(chooseOutput(), dir.file("new.txt"));
    EXPECT_EQ(refusal.toStdString(),
              dir.file("locked.txt") + "\nThis file is read-only.\nChoose another name.");
    EXPECT_EQ(test::readFile(dir.file("locked.txt")), "keep me");
}

// Qt's own question would render the name as markup; ours shows it as it is, asked once.
TEST_F(QtFileDialogTest, ReplacingAFileIsAskedInPlainText) {
    const QString name = "<b>x <img src=a.png>.txt";
    test::writeFile(dir.file(name.toStdString()), "old rows");
    driver.whenOpens([&](QWidget* dialogWidget) {
        QPointer<QWidget> fileDialog = dialogWidget;
        driver.whenOpens([&, fileDialog](QWidget* box) {
            answerQuestion(box, name + " already exists.\nDo you want to replace it?",
                           QMessageBox::No);
            // No goes back to the dialog; the second time Yes takes the name.
            driver.whenOpens([&](QWidget* again) {
                driver.whenOpens([&](QWidget* box2) {
                    answerQuestion(box2, name + " already exists.\nDo you want to replace it?",
                                   QMessageBox::Yes);
                });
                typeAndAccept(again, name);
            });
        });
        typeAndAccept(fileDialog, name);
    });
    EXPECT_EQ(chooseOutput(), dir.file(name.toStdString()));
    EXPECT_EQ(test::readFile(dir.file(name.toStdString())), "old rows");
}

TEST_F(QtFileDialogTest, EscapeCancels) {
    driver.whenOpens([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(chooseOutput(), "cancelled");
}

}  // namespace
