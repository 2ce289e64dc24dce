/*
 * Works the Formatter window with QTest mouse clicks on its named buttons. test::ScriptedDialog
 * answers each file dialog from a queue of choices, and test::ScriptedMessages records each
 * message box instead of showing it. The fixture's choose helpers queue a choice and then click
 * the button that opens the dialog. cancelNext only queues, so its click must follow. Choosing
 * inputs sets the window's folder, its list of bare names and the input box's text; choosing an
 * output fills the output box; Import writes the rows and reports through a message.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui_support.h"
#include "main_window/formatter.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

class FileChoiceTest : public testing::Test {
protected:
    void click(const char* name) {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
    QLineEdit* box(const char* name) { return window.findChild<QLineEdit*>(name); }
    std::string boxText(const char* name) { return box(name)->text().toStdString(); }
    void chooseInputs(const Paths& paths) {
        dialog.choices.push_back(paths);
        click("cmdBrowseInputFile");
    }
    void chooseOutput(const std::string& path) {
        dialog.choices.push_back(Paths{path});
        click("cmdBrowseOutputFile");
    }
    void cancelNext() { dialog.choices.push_back(std::nullopt); }

    test::TempDir dir;
    test::KeepCurrentDirectory keepDirectory;
    test::ScriptedMessages boxes;
    test::ScriptedDialog dialog;
    // Members are built in declaration order, so boxes and dialog exist before the window that is
    // given them, and are destroyed after it.
    Formatter window{boxes, dialog};
};

TEST_F(FileChoiceTest, OneFileGivesItsFolderAndName) {
    chooseInputs({dir.file("JOB1.TXT")});
    // The window keeps bare names apart from their folder; inputFolder ends in a separator, the
    // same as dir.folder().
    EXPECT_EQ(window.inputFiles(), Paths{"JOB1.TXT"});
    EXPECT_EQ(window.inputFolder(), dir.folder());
    EXPECT_EQ(boxText("txtInputFile"), "JOB1.TXT");
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_TRUE(dialog.shown[0].open);
    // The open dialog is asked with exactly these flags, filter and size limit, and a plain choice
    // raises no message.
    EXPECT_EQ(dialog.shown[0].flags, 4612u);
    EXPECT_EQ(dialog.shown[0].filter, "Text (*.txt)|*.txt");
    EXPECT_EQ(dialog.shown[0].maxFileSize, 25600);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FileChoiceTest, SeveralFilesKeepTheDialogsOrder) {
    chooseInputs({dir.file("JOB3.TXT"), dir.file("JOB1.TXT"), dir.file("JOB2.TXT")});
    // The names stay in the dialog's order, not sorted, and the box joins them with single spaces.
    EXPECT_EQ(window.inputFiles(), (Paths{"JOB3.TXT", "JOB1.TXT", "JOB2.TXT"}));
    EXPECT_EQ(boxText("txtInputFile"), "JOB3.TXT JOB1.TXT JOB2.TXT");
}

TEST_F(FileChoiceTest, FilesInTheRootFolder) {
    chooseInputs({"/A.TXT", "/B.TXT"});
    EXPECT_EQ(window.inputFiles(), (Paths{"A.TXT", "B.TXT"}));
    // In the root, the folder is "/" itself rather than an empty string, and the current directory
    // moves there.
    EXPECT_EQ(window.inputFolder(), "/");
    EXPECT_EQ(fs::current_path(), fs::path("/"));
}

// Names with spaces are whole names, not lists of names.
TEST_F(FileChoiceTest, NamesWithSpacesAndNonAsciiNamesAreConverted) {
    fs::create_directory(dir.file("my stats"));
    const std::string folder = dir.file("my stats") + "/";
    test::writeFile(folder + "job report 1.txt", "Time of report=t1\r\n");
    test::writeFile(folder + "résumé 2.txt", "Time of report=t2\r\n");
    chooseInputs({folder + "job report 1.txt", folder + "résumé 2.txt"});
    // Both names, with spaces and with accented letters, come through as whole names in UTF-8.
    EXPECT_EQ(window.inputFiles(), (Paths{"job report 1.txt", "résumé 2.txt"}));
    EXPECT_EQ(boxText("txtInputFile"), "job report 1.txt résumé 2.txt");
    QTest::keyClicks(box("txtOutputFile"), QString::fromStdString(dir.file("out put.csv")));
    click("cmdImport");
    ASSERT_EQ(boxes.shown.size(), 1u);
    // Import writes one row per input: the bare name, then the value after "Time of report=", each
    // row ending in CRLF. The output name with a space is written as typed.
    EXPECT_EQ(boxes.shown[0].text, "Import completed successfully, file(s) processed = 2");
    EXPECT_EQ(test::readFile(dir.file("out put.csv")),
              "job report 1.txt,t1\r\nrésumé 2.txt,t2\r\n");
}

TEST_F(FileChoiceTest, ChoosingAgainReplacesTheWholeSelection) {
    chooseInputs({dir.file("A.TXT"), dir.file("B.TXT"), dir.file("C.TXT")});
    fs::create_directory(dir.file("other"));
    chooseInputs({dir.file("other/D.TXT")});
    // The second choice replaces all three names, and the folder follows the newest choice.
    EXPECT_EQ(window.inputFiles(), Paths{"D.TXT"});
    EXPECT_EQ(window.inputFolder(), dir.file("other") + "/");
    EXPECT_EQ(boxText("txtInputFile"), "D.TXT");
}

TEST_F(FileChoiceTest, ACancelEmptiesTheListButKeepsFolderAndBoxSilently) {
    chooseInputs({dir.file("A.TXT"), dir.file("B.TXT")});
    cancelNext();
    click("cmdBrowseInputFile");
    EXPECT_TRUE(window.inputFiles().empty());
    EXPECT_EQ(window.inputFolder(), dir.folder());
    // The cancel clears the list but not the box, so the box still shows the old names while
    // Import has nothing to read.
    EXPECT_EQ(boxText("txtInputFile"), "A.TXT B.TXT");
    EXPECT_TRUE(boxes.shown.empty());
    QTest::keyClicks(box("txtOutputFile"), QString::fromStdString(dir.file("out.csv")));
    click("cmdImport");
    // Import goes by the list, not the box's text, so it reports NoInputFiles even though names
    // are still shown.
    EXPECT_EQ(boxes.shown, std::vector{messages::NoInputFiles()});
}

TEST_F(FileChoiceTest, AChoiceTooLongForTheDialogIsReportedAndLeavesNoList) {
    chooseInputs({dir.file("A.TXT")});
    Paths many;
    // Unlike dir.folder(), dir.path() has no trailing separator, so each name joins the selection
    // after a single space.
    std::string selection = dir.path().string();  // as the dialog gives it: folder, then names
    for (int i = 0; i < 300; ++i) {
        const std::string name = std::string(90, 'n') + std::to_string(i) + ".txt";
        many.push_back(dir.file(name));
        selection += " " + name;
    }
    // The names run 95 to 97 characters: 10 of 95, 90 of 96 and 200 of 97. With a space before
    // each, that adds 29290 characters to the folder, and the message reports this whole length.
    const std::size_t length = selection.size();
    chooseInputs(many);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
              "The names of the chosen files are too long: " + std::to_string(length) +
                  " characters, at most 25600. Choose fewer files.\r\n"
                  "Error number = 20476");
    EXPECT_TRUE(window.inputFiles().empty());
    EXPECT_EQ(window.inputFolder(), dir.folder());
    // The refused choice clears the list, but the folder and box keep what the earlier single
    // choice set.
    EXPECT_EQ(boxText("txtInputFile"), "A.TXT");
}

TEST_F(FileChoiceTest, TheOutputBoxGetsTheChosenFullPath) {
    chooseOutput(dir.file("SUMMARY.TXT"));
    EXPECT_EQ(boxText("txtOutputFile"), dir.file("SUMMARY.TXT"));
    ASSERT_EQ(dialog.shown.size(), 1u);
    EXPECT_FALSE(dialog.shown[0].open);
    // An output is chosen through the save dialog, which gets its own flags but the same filter.
    EXPECT_EQ(dialog.shown[0].flags, 36870u);
    EXPECT_EQ(dialog.shown[0].filter, "Text (*.txt)|*.txt");
    // Choosing the output also makes its folder the current directory.
    EXPECT_EQ(fs::current_path(), dir.path());

    cancelNext();
    click("cmdBrowseOutputFile");
    // A cancelled save dialog leaves the chosen path in the box and raises no message.
    EXPECT_EQ(boxText("txtOutputFile"), dir.file("SUMMARY.TXT"));
    EXPECT_TRUE(boxes.shown.empty());
}

// Choosing the inputs in another folder afterwards does not move the output there.
TEST_F(FileChoiceTest, TheOutputLandsWhereItWasChosen) {
    fs::create_directory(dir.file("out"));
    fs::create_directory(dir.file("stats"));
    test::writeFile(dir.file("stats/SUMMARY.TXT"), "someone else's file");
    test::writeFile(dir.file("stats/JOB1.TXT"), "Time of report=t\r\n");
    chooseOutput(dir.file("out/SUMMARY.TXT"));
    chooseInputs({dir.file("stats/JOB1.TXT")});
    click("cmdImport");
    // The output box holds a full path, so moving the current directory to stats by choosing
    // inputs later cannot send the output there. The file of the same name in stats stays
    // untouched.
    EXPECT_EQ(test::readFile(dir.file("out/SUMMARY.TXT")), "JOB1.TXT,t\r\n");
    EXPECT_EQ(test::readFile(dir.file("stats/SUMMARY.TXT")), "someone else's file");
}

TEST_F(FileChoiceTest, ABareOutputNameTypedByHandLandsInTheLastChosenFolder) {
    fs::create_directory(dir.file("stats"));
    test::writeFile(dir.file("stats/JOB1.TXT"), "Time of report=t\r\n");
    chooseInputs({dir.file("stats/JOB1.TXT")});
    // The input choice has made stats the current directory, and a typed name without a folder is
    // resolved against it.
    EXPECT_EQ(fs::current_path(), fs::path(dir.file("stats")));
    QTest::keyClicks(box("txtOutputFile"), "bare.csv");
    click("cmdImport");
    EXPECT_EQ(test::readFile(dir.file("stats/bare.csv")), "JOB1.TXT,t\r\n");
}

TEST_F(FileChoiceTest, TheWholeRoadWithTheMouse) {
    for (const char* name : {"JOB1.TXT", "JOB2.TXT", "JOB3.TXT"}) {
        test::writeFile(dir.file(name), std::string("Time of report=") + name + "\r\nPages=1\r\n");
    }
    chooseInputs({dir.file("JOB1.TXT"), dir.file("JOB2.TXT"), dir.file("JOB3.TXT")});
    chooseOutput(dir.file("out.txt"));
    click("cmdImport");
    EXPECT_EQ(boxes.shown,
              std::vector<Message>({{"Import completed successfully, file(s) processed = 3",
                                     Buttons::Ok, Icon::None, "Dorvane"}}));
    // With a Pages line, each row gains a third field. Here each report's time is its own file
    // name, so the name shows twice.
    EXPECT_EQ(test::readFile(dir.file("out.txt")),
              "JOB1.TXT,JOB1.TXT,1\r\nJOB2.TXT,JOB2.TXT,1\r\nJOB3.TXT,JOB3.TXT,1\r\n");
}

}  // namespace
