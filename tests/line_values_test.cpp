#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generation/line_values.h"
#include "generation/row_format.h"
#include "generation/stats_format.h"
#include "test_support.h"
#include "text_files/text_files.h"
#include "value_cases.h"

namespace {

using namespace std::string_literals;

constexpr std::size_t kAll = 1'000'000;

// The row the line-at-a-time reader builds: "," and each line's ExtractValue.
std::string rowByLines(const std::string& path, std::size_t readChunk) {
    ReadBuffer buffer(readChunk);
    auto in = FileSystemObject().OpenTextFile(path, buffer);
    std::string row;
    while (in && !in->AtEndOfStream()) {
        row += ',';
        row += ExtractValue(in->ReadLine());
    }
    return row;
}

struct BulkRow {
    std::string row;
    std::size_t taken;
    std::vector<std::string> after;  // the lines ReadLine gives once the bulk read stops
};

// The row the bulk reader builds from the first `most` lines, and what is left after them.
BulkRow rowInBulk(const test::TempDir& dir, const std::string& path, std::size_t readChunk,
                  std::size_t most = kAll) {
    ReadBuffer buffer(readChunk);
    auto in = FileSystemObject().OpenTextFile(path, buffer);
    EXPECT_TRUE(in.has_value()) << path;
    BulkRow made{"", 0, {}};
    OutputTextStream out = FileSystemObject().createOutput(dir.file("row.csv"));
    out.append("|");  // a row with no values at all still reaches the file
    made.taken = appendValues(*in, out, most);
    endRow(out);
    out.close();
    while (!in->AtEndOfStream()) {
        made.after.emplace_back(in->ReadLine());
    }
    const std::string written = test::readFile(dir.file("row.csv"));
    made.row = written.substr(1, written.size() - 3);
    return made;
}

struct ValuesCase {
    const char* name;
    std::string bytes;
    std::string row;
};

class AppendValuesTest : public testing::TestWithParam<ValuesCase> {};

// The same row at every read size: reads of one byte, across a block's edge, and whole.
TEST_P(AppendValuesTest, GivesTheRowOfTheLineReaderAtEveryReadSize) {
    test::TempDir dir;
    test::writeFile(dir.file("in.txt"), GetParam().bytes);
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{65}, ReadBuffer::kSize}) {
        EXPECT_EQ(rowInBulk(dir, dir.file("in.txt"), chunk).row, GetParam().row)
            << "reads of " << chunk;
        EXPECT_EQ(rowByLines(dir.file("in.txt"), chunk), GetParam().row) << "reads of " << chunk;
    }
}

const std::string kKey(60, 'k');    // puts what follows it at a block's edge
const std::string kLong(100, 'v');  // longer than a short field

INSTANTIATE_TEST_SUITE_P(
    Files, AppendValuesTest,
    testing::Values(
        ValuesCase{"Empty", "", ""}, ValuesCase{"OneEmptyLine", "\r\n", ","},
        ValuesCase{"WorkedExample", "Pages=12\r\nStatus=OK  \r\nPages = 12\n", ",12,OK, 12"},
        ValuesCase{"NoEqualsIsTheWholeLine", "Job done  \nCopies=3=4\n", ",Job done,3=4"},
        ValuesCase{"TabsAndLeadingSpacesStay", "a=  x\t \t\nb=\t\n", ",  x\t \t,\t"},
        ValuesCase{"OnlySpacesAfterEquals", "a=    \nb=\n", ",,"},
        ValuesCase{"LfCrAndLoneCrs", "a=1\n\rb=2\rc\r\n", ",1,,2,c"},
        ValuesCase{"NoFinalTerminator", "a=1\r\nb=2  ", ",1,2"},
        ValuesCase{"NulBytesStay", "a=\0b\0\r\n"s, ",\0b\0"s},
        // A block's edge between the parts of a line.
        ValuesCase{"EqualsLastInABlock", kKey + "abc=xy\n", ",xy"},
        ValuesCase{"EqualsFirstInABlock", kKey + "abcd=xy\n", ",xy"},
        ValuesCase{"TrailingSpacesAcrossABlock", kKey + "=x" + std::string(70, ' ') + "\n", ",x"},
        ValuesCase{"ValueSpacesBeforeABlockAndTextAfter", kKey + "=" + std::string(10, ' ') + "y\n",
                   "," + std::string(10, ' ') + "y"},
        ValuesCase{"CrLfAcrossABlock", kKey + "=ab\r\nc=d\r\n", ",ab,d"},
        ValuesCase{"CrAtABlockEndThenAnEmptyLine", kKey + "=a\r\r\nx\n", ",a,,x"},
        ValuesCase{"SpacesThenEqualsInALaterBlock",
                   std::string(70, ' ') + "k=v" + std::string(64, ' ') + "\n", ",v"},
        ValuesCase{"LongValuesAmongShortOnes", "a=" + kLong + "\nb=1\n" + kLong + " \n",
                   "," + kLong + ",1," + kLong}),
    [](const auto& info) { return std::string(info.param.name); });

class BulkValueTest : public testing::TestWithParam<test::ValueCase> {};

// The bulk path is the row rule's fast form: it gives ExtractValue's value for every line of its
// table, after each line end, at a block's start and across a block's edge.
TEST_P(BulkValueTest, GivesTheValueExtractValueGives) {
    test::TempDir dir;
    const std::string line(GetParam().line);
    const std::string value(GetParam().value);
    ASSERT_EQ(ExtractValue(line), value);
    const std::string before(61, 'p');  // puts the line across the edge of the first block
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        for (const std::string& lead : {std::string(), before + end}) {
            std::string bytes = lead;
            bytes.append(line).append(end).append(line).append(end);
            test::writeFile(dir.file("in.txt"), bytes);
            std::string row = lead.empty() ? "" : "," + before;
            row.append(",").append(value).append(",").append(value);
            EXPECT_EQ(rowInBulk(dir, dir.file("in.txt"), ReadBuffer::kSize).row, row)
                << testing::PrintToString(bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, BulkValueTest, testing::ValuesIn(test::valueCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes of every kind the reader looks at, in random lines, against the line reader.
TEST(AppendValuesTest, AgreesWithTheLineReaderOnRandomFiles) {
    test::TempDir dir;
    std::mt19937 random(20261216);
    const std::string alphabet = "\r\n=  \tab";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 600);
    for (int file = 0; file < 200; ++file) {
        std::string bytes(length(random), ' ');
        for (char& byte : bytes) {
            byte = alphabet[pick(random)];
        }
        test::writeFile(dir.file("in.txt"), bytes);
        for (const std::size_t chunk : {std::size_t{7}, ReadBuffer::kSize}) {
            ASSERT_EQ(rowInBulk(dir, dir.file("in.txt"), chunk).row,
                      rowByLines(dir.file("in.txt"), chunk))
                << testing::PrintToString(bytes) << " in reads of " << chunk;
        }
    }
}

struct StopCase {
    const char* name;
    std::string bytes;
    std::size_t most;
    std::string row;
    std::size_t taken;
    std::vector<std::string> after;
};

class AppendValuesStopTest : public testing::TestWithParam<StopCase> {};

// It stops after `most` lines, and the line reader goes on from the next one.
TEST_P(AppendValuesStopTest, StopsAfterMostLinesAndLeavesTheRest) {
    test::TempDir dir;
    test::writeFile(dir.file("in.txt"), GetParam().bytes);
    for (const std::size_t chunk : {std::size_t{1}, ReadBuffer::kSize}) {
        const BulkRow made = rowInBulk(dir, dir.file("in.txt"), chunk, GetParam().most);
        EXPECT_EQ(made.row, GetParam().row) << "reads of " << chunk;
        EXPECT_EQ(made.taken, GetParam().taken) << "reads of " << chunk;
        EXPECT_EQ(made.after, GetParam().after) << "reads of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, AppendValuesStopTest,
    testing::Values(StopCase{"NothingAsked", "a=1\n", 0, "", 0, {"a=1"}},
                    StopCase{"StopsBetweenCrAndLf", "a=1\r\nb=2\r\nc\r\n", 2, ",1,2", 2, {"c"}},
                    StopCase{"ExactlyAllLines", "a=1\nb=2", 2, ",1,2", 2, {}},
                    StopCase{"FewerLinesThanAsked", "a=1\nb=2\n", 5, ",1,2", 2, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
