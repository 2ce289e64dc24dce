/*
 * Parameterized tests of two line checks: ExtractValue must return each shared value case's
 * expected value, and isReportLine must pass only lines that begin with the exact bytes of the
 * report prefix.
 */
#include "generation/stats_format.h"

#include <gtest/gtest.h>

#include "value_cases.h"

namespace {

class ExtractValueTest : public testing::TestWithParam<test::ValueCase> {};

TEST_P(ExtractValueTest, TakesWhatFollowsTheFirstEqualsLessTrailingSpaces) {
    EXPECT_EQ(ExtractValue(GetParam().line), GetParam().value);
}

// The name lambda makes each case's name the test's name, so a failing line is named in the
// output.
INSTANTIATE_TEST_SUITE_P(Lines, ExtractValueTest, testing::ValuesIn(test::valueCases()),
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

// Only an exact leading "Time of report=" passes; other case, a space before "=", a leading space
// or a byte order mark all fail.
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
