/*
 * Table-driven tests of ParseSelection, which turns the full paths a file dialog returns into
 * their names in the dialog's order, their one folder with its trailing separator, and the names
 * joined by single spaces as the input box shows them. A path not in the first path's folder makes
 * it throw a Failure numbered kInvalidFileName, whose description names that path and the folder.
 * Each case's name becomes its gtest parameter name.
 */
#include "file_choice/input_choice.h"

#include <gtest/gtest.h>

#include "messages/messages.h"

namespace {

// One selection and what ParseSelection must give for it; folder keeps its trailing separator, and
// an empty selection gives empty names, folder and text without throwing.
struct SelectionCase {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    std::string folder;
    std::string boxText;
};

class ParseSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(ParseSelectionTest, GivesNamesInOrderTheirFolderAndTheBoxText) {
    // The three parts are checked separately so a failure shows which one differs.
    const InputChoice choice = ParseSelection(GetParam().paths);
    EXPECT_EQ(choice.names, GetParam().names);
    EXPECT_EQ(choice.folder, GetParam().folder);
    EXPECT_EQ(choice.boxText, GetParam().boxText);
}

// In SpacesInNamesAndFolder the box text has two spaces in a row: the single joining space, then
// the space that begins " job  2 .txt".
INSTANTIATE_TEST_SUITE_P(
    Choices, ParseSelectionTest,
    testing::Values(
        SelectionCase{"OneFile", {"/stats/JOB1.TXT"}, {"JOB1.TXT"}, "/stats/", "JOB1.TXT"},
        SelectionCase{"SeveralInDialogOrder",
                      {"/stats/JOB2.TXT", "/stats/JOB1.TXT", "/stats/JOB3.TXT"},
                      {"JOB2.TXT", "JOB1.TXT", "JOB3.TXT"},
                      "/stats/",
                      "JOB2.TXT JOB1.TXT JOB3.TXT"},
        SelectionCase{"OneInTheRoot", {"/JOB1.TXT"}, {"JOB1.TXT"}, "/", "JOB1.TXT"},
        SelectionCase{
            "SeveralInTheRoot", {"/A.TXT", "/B.TXT"}, {"A.TXT", "B.TXT"}, "/", "A.TXT B.TXT"},
        SelectionCase{"SpacesInNamesAndFolder",
                      {"/my stats/job report 1.txt", "/my stats/ job  2 .txt"},
                      {"job report 1.txt", " job  2 .txt"},
                      "/my stats/",
                      "job report 1.txt  job  2 .txt"},
        SelectionCase{
            "NonAsciiNames", {"/données/résumé.txt"}, {"résumé.txt"}, "/données/", "résumé.txt"},
        SelectionCase{"Nothing", {}, {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// As the Windows dialog names them: several files in a drive's root get the backslash added to
// every folder of several files, though the root's name ends with one; one file's folder does not.
INSTANTIATE_TEST_SUITE_P(
    WindowsChoices, ParseSelectionTest,
    testing::Values(SelectionCase{"SeveralInADrivesRoot",
                                  {"C:\\A.TXT", "C:\\B.TXT"},
                                  {"A.TXT", "B.TXT"},
                                  "C:\\\\",
                                  "A.TXT B.TXT"},
                    SelectionCase{
                        "OneInADrivesRoot", {"C:\\JOB1.TXT"}, {"JOB1.TXT"}, "C:\\", "JOB1.TXT"},
                    SelectionCase{"SeveralInAFolder",
                                  {"C:\\STATS\\JOB1.TXT", "C:\\STATS\\JOB2.TXT"},
                                  {"JOB1.TXT", "JOB2.TXT"},
                                  "C:\\STATS\\",
                                  "JOB1.TXT JOB2.TXT"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// A selection that must be refused, with the exact description the Failure must carry.
struct RefusalCase {
    const char* name;
    std::vector<std::string> paths;
    std::string description;
};

class ParseSelectionRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Only a Failure is caught here; a normal return fails the test, and any other exception escapes
// to gtest, which reports it as a failure too.
TEST_P(ParseSelectionRefusalTest, RefusesFilesFromMoreThanOneFolder) {
    try {
        ParseSelection(GetParam().paths);
        ADD_FAILURE() << "a selection from several folders was taken";
    } catch (const Failure& failure) {
        // The number is checked apart from the words, since failure reports print it after the
        // description.
        EXPECT_EQ(failure.number(), failure_number::kInvalidFileName);
        EXPECT_EQ(failure.description(), GetParam().description);
    }
}

// As a Windows open dialog gives a name typed with a folder: the dialog's folder in front.
INSTANTIATE_TEST_SUITE_P(
    Choices, ParseSelectionRefusalTest,
    testing::Values(
        RefusalCase{"ASubFolder",
                    {"/stats/JOB1.TXT", "/stats/sub/x.txt"},
                    "The chosen files are not all in one folder: /stats/sub/x.txt is not in "
                    "/stats/. Choose files from one folder only."},
        RefusalCase{"TheParentFolder",
                    {"/stats/JOB1.TXT", "/stats/../x.txt"},
                    "The chosen files are not all in one folder: /stats/../x.txt is not in "
                    "/stats/. Choose files from one folder only."},
        RefusalCase{"OnlyTheFirstInAnother",
                    {"/a/JOB1.TXT", "/b/JOB2.TXT", "/b/JOB3.TXT"},
                    "The chosen files are not all in one folder: /b/JOB2.TXT is not in /a/. "
                    "Choose files from one folder only."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
