// A run asked to keep the output whose rows fail to reach the disk, on Linux, where a file-size
// limit makes a write fail on demand.
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "system/file_io.h"
#include "test_support.h"

namespace {

const std::string kJob = "Time of report=t1\r\nPages=12\r\n";
const std::string kJobRow = "A.TXT,t1,12\r\n";
const std::string kEarlier = "earlier rows\r\n";

// The last rows, written only as the run ends, fail to reach the disk: the old output stays.
TEST(UnfinishedRunWriteTest, ARunWhoseLastRowsCannotBeWrittenLeavesTheOutputAsItWas) {
    ignoreWriteSignals();
    test::TempDir dir;
    const std::string out = dir.file("out.csv");
    test::writeFile(dir.file("A.TXT"), kJob);
    test::writeFile(out, kEarlier);
    const std::vector<std::string> names(40, "A.TXT");  // one buffer: written as the run ends
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 5 * kJobRow.size();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    test::ScriptedMessages boxes;
    NoProgress progress;
    const RunOutcome outcome = GenerateOutput(names, dir.folder(), out, FileSystemObject(), boxes,
                                              progress, UnfinishedRun::KeepOutput);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(outcome.end, RunOutcome::End::Failed) << outcome.failureText;
    EXPECT_EQ(test::readFile(out), kEarlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
