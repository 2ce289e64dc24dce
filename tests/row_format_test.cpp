#include "generation/row_format.h"

#include <string>

#include <gtest/gtest.h>

#include "test_support.h"
#include "text_files/text_files.h"

namespace {

// The row as the file gets it: the name, "," and each field, short ones copied at a fixed width
// and long ones whole, then CR LF; a row with no bytes at all leaves no line.
TEST(RowFormatTest, WritesTheNameAndEachFieldAsOneLine) {
    test::TempDir dir;
    const std::string shortField = "12" + std::string(kShortField, 'x');  // readable past its end
    const std::string longField(kShortField + 1, 'v');
    {
        OutputTextStream out = FileSystemObject().createOutput(dir.file("out.csv"));
        endRow(out);  // nothing built
        startRow(out, "JOB1.TXT");
        appendField(out, shortField.data(), 2);
        appendField(out, longField.data(), longField.size());
        appendField(out, shortField.data(), 0);
        endRow(out);
        startRow(out, "JOB2.TXT");
        endRow(out);
        out.close();
    }
    EXPECT_EQ(test::readFile(dir.file("out.csv")),
              "JOB1.TXT,12," + longField + ",\r\nJOB2.TXT\r\n");
}

}  // namespace
