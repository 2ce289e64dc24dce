#include "generation/stats_format.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase {
    const char* name;
    std::string_view line;
    std::string_view value;
};

class ExtractValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ExtractValueTest, TakesWhatFollowsTheFirstEqualsLessTrailingSpaces) {
    EXPECT_EQ(ExtractValue(GetParam().line), GetParam().value);
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, ExtractValueTest,
    testing::Values(ValueCase{"KeyAndValue", "Pages=12", "12"},
                    ValueCase{"SpaceAfterEqualsStays", "Pages = 12", " 12"},
                    ValueCase{"FurtherEqualsStay", "Copies=3=4", "3=4"},
                    ValueCase{"NoEqualsIsTheWholeLine", "Job done", "Job done"},
                    ValueCase{"EqualsLastIsEmpty", "Status=", ""}, ValueCase{"EmptyLine", "", ""},
                    ValueCase{"TrailingSpacesGo", "Status=OK  ", "OK"},
                    ValueCase{"OnlySpacesAfterEquals", "Status=   ", ""},
                    ValueCase{"TrailingTabStays", "Status=OK\t", "OK\t"},
                    ValueCase{"SpaceBeforeTabStays", "Status=OK \t", "OK \t"},
                    ValueCase{"LeadingEqualsKeepsTheRest", "=x", "x"},
                    ValueCase{"NoEqualsTrailingSpacesGo", "Job done  ", "Job done"},
                    ValueCase{"NulBytesPass", "k=a\0b"sv, "a\0b"sv},
                    ValueCase{"HighBytesPass", "k=\xff\xfe\x80", "\xff\xfe\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    std::string_view line;
    bool passes;
};

class ReportLineTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(ReportLineTest, ComparesTheFirstFifteenBytesExactly) {
    EXPECT_EQ(isReportLine(GetParam().line), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    FirstLines, ReportLineTest,
    testing::Values(HeaderCase{"WithTime", "Time of report=02/15/2002 09:12", true},
                    HeaderCase{"ExactlyThePrefix", "Time of report=", true},
                    HeaderCase{"OtherCase", "time of report=02/15/2002", false},
                    HeaderCase{"SpaceBeforeEquals", "Time of report =02/15/2002", false},
                    HeaderCase{"Shorter", "Time of report", false}, HeaderCase{"Empty", "", false},
                    HeaderCase{"LeadingSpace", " Time of report=x", false},
                    HeaderCase{"ByteOrderMark", "\xEF\xBB\xBFTime of report=x", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
