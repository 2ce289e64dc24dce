#include "file_choice/input_choice.h"

#include <gtest/gtest.h>

namespace {

struct SelectionCase {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> names;
    std::string folder;
    std::string boxText;
};

class ParseSelectionTest : public testing::TestWithParam<SelectionCase> {};

TEST_P(ParseSelectionTest, GivesNamesInOrderTheirFolderAndTheBoxText) {
    const InputChoice choice = ParseSelection(GetParam().paths);
    EXPECT_EQ(choice.names, GetParam().names);
    EXPECT_EQ(choice.folder, GetParam().folder);
    EXPECT_EQ(choice.boxText, GetParam().boxText);
}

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

}  // namespace
