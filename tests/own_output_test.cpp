// A run never reads its own output as an input, however the output is reached: its own name, a
// link that leads to it once it is made, a file the workers read before its turn.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "system/file_io.h"
#include "test_support.h"
#include "text_files/read_ahead.h"
#include "text_files/text_files.h"

namespace {

const std::string kJob = "Time of report=t\r\nPages=1\r\n";
const std::string kJobRow = "JOB.TXT,t,1\r\n";

// How the workers bring the output back, read before its turn: its bytes, or its row made.
struct Ahead {
    const char* name;
    std::uint64_t rowsFrom;
};

class OwnOutputAheadTest : public testing::TestWithParam<Ahead> {
protected:
    // One run of JOB.TXT and then `second`, into out.csv, created by the run; the workers have
    // read `second` before the run comes to it.
    RunOutcome run(const std::string& second) {
        std::mutex mutex;
        std::condition_variable changed;
        bool opened = false;
        ReadAhead::Settings settings{ReadAhead::kFilesAhead, ReadAhead::Start::Now, {}};
        settings.settled = std::chrono::milliseconds(0);
        settings.rowsFrom = GetParam().rowsFrom;
        settings.open = [&](const std::string& path) {
            FileHandle handle = file_io::openForReading(path);
            if (path.ends_with(second)) {
                const std::lock_guard lock(mutex);
                opened = true;
                changed.notify_all();
            }
            return handle;
        };
        test::ScriptedMessages boxes;
        test::RecordingProgress progress;
        progress.act = [&](int done) {
            if (done == 1) {
                // A worker has it: the run takes what the worker read, not a file of its own.
                std::unique_lock lock(mutex);
                EXPECT_TRUE(
                    changed.wait_for(lock, std::chrono::seconds(20), [&] { return opened; }))
                    << "no worker opened " << second;
            }
            return true;
        };
        RunOutcome outcome = GenerateOutput({"JOB.TXT", second}, dir.folder(), out,
                                            FileSystemObject(settings), boxes, progress);
        ReadAhead::waitForWorkersLeftBehind();
        return outcome;
    }

    test::TempDir dir;
    const std::string out = dir.file("out.csv");
};

TEST_P(OwnOutputAheadTest, TheOutputsOwnNameReadAheadIsRefused) {
    if (GetParam().rowsFrom != ReadAhead::kNoRows && file_io::usableCores() < 2) {
        GTEST_SKIP() << "one core makes no rows ahead";
    }
    test::writeFile(dir.file("JOB.TXT"), kJob);
    EXPECT_EQ(run("out.csv"), (RunOutcome{.end = RunOutcome::End::OutputIsInput, .path = out}));
    EXPECT_EQ(test::readFile(out), kJobRow);
}

// A link that leads nowhere until the run makes the output.
TEST_P(OwnOutputAheadTest, ALinkThatReachesTheOutputOnceMadeIsRefused) {
    if (GetParam().rowsFrom != ReadAhead::kNoRows && file_io::usableCores() < 2) {
        GTEST_SKIP() << "one core makes no rows ahead";
    }
    SKIP_WITHOUT_POSIX("symbolic links need a privilege on Windows");
    test::writeFile(dir.file("JOB.TXT"), kJob);
    std::filesystem::create_symlink(out, dir.file("LINK.TXT"));
    EXPECT_EQ(run("LINK.TXT"), (RunOutcome{.end = RunOutcome::End::OutputIsInput, .path = out}));
    EXPECT_EQ(test::readFile(out), kJobRow);
}

INSTANTIATE_TEST_SUITE_P(, OwnOutputAheadTest,
                         testing::Values(Ahead{"BytesReadAhead", ReadAhead::kNoRows},
                                         Ahead{"RowMadeAhead", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An input as the output is refused before any file is looked at: a question or a missing file
// before its turn would otherwise end the run first, and put the rows so far in its place.
TEST(OwnOutputTest, AnInputAsTheOutputIsRefusedBeforeAnyFileIsLookedAt) {
    test::TempDir dir;
    test::writeFile(dir.file("JOB.TXT"), kJob);
    test::writeFile(dir.file("BAD.TXT"), "bad\r\n");
    for (const char* first : {"GONE.TXT", "BAD.TXT"}) {
        SCOPED_TRACE(first);
        test::ScriptedMessages boxes;  // a question would be a failure
        test::RecordingProgress progress;
        const RunOutcome outcome =
            GenerateOutput({std::string(first), "JOB.TXT"}, dir.folder(), dir.file("JOB.TXT"),
                           FileSystemObject(), boxes, progress);
        EXPECT_EQ(outcome,
                  (RunOutcome{.end = RunOutcome::End::OutputIsInput, .path = dir.file("JOB.TXT")}));
        EXPECT_EQ(boxes.shown, std::vector{messages::outputIsInput(dir.file("JOB.TXT"))});
        EXPECT_TRUE(progress.told.empty());
        EXPECT_EQ(test::readFile(dir.file("JOB.TXT")), kJob);
    }
}

#ifdef __linux__
// An output that is a mount of an input cannot be replaced, so it is written in place; and from
// 64 names on the quick test takes the listing's word that a plain file in another folder is not
// the output's one name. Each name is looked up by itself before the output is emptied.
TEST(OwnOutputInPlaceTest, AnOutputMountedFromAnInputIsNeverEmptied) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "bind mounts need root";
    }
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("in"));
    std::filesystem::create_directory(dir.file("out"));
    std::vector<std::string> names;
    for (int i = 10; i < 80; ++i) {
        names.push_back("J" + std::to_string(i) + ".TXT");
        test::writeFile(dir.file("in/" + names.back()), kJob);
    }
    const std::string input = dir.file("in/J42.TXT");
    const std::string output = dir.file("out/keep.csv");
    test::writeFile(output, "");
    if (::mount(input.c_str(), output.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "mounts are not allowed here: " << std::strerror(errno);
    }
    test::ScriptedMessages boxes;
    NoProgress progress;
    const RunOutcome outcome =
        GenerateOutput(names, dir.file("in/"), output, FileSystemObject(), boxes, progress);
    const std::string kept = test::readFile(input);
    ASSERT_EQ(::umount2(output.c_str(), MNT_DETACH), 0);
    EXPECT_EQ(outcome, (RunOutcome{.end = RunOutcome::End::OutputIsInput, .path = output}));
    EXPECT_EQ(kept, kJob);
}
#endif

}  // namespace
