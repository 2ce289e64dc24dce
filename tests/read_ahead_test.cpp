#include "text_files/read_ahead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sched.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include "generation/output_run.h"
#include "test_support.h"
#include "text_files/text_files.h"
#include "value_cases.h"

namespace {

const std::string kReport = "Time of report=12/16/2026 09:00\r\nPages=12\r\nStatus=OK  \r\n";

// What the run gets of one path at its turn: the bytes read ahead, the row made ahead, or "open
// it now".
std::string bytesOf(const std::optional<AheadFile>& file) {
    if (!file) {
        return "(at its turn)";
    }
    if (file->made) {
        return std::string(file->made->built());
    }
    return {file->bytes.data.get(), file->bytes.length};
}

// What the run gets of a path at its turn, made in a batch if not by take(): "(at its turn)" when
// neither has it.
std::string takenOf(ReadAhead& ahead, std::size_t index, const std::string& path,
                    const FileIdentity& output = {}) {
    const auto file = ahead.take(index, path);
    if (file) {
        return bytesOf(file);
    }
    const auto made = ahead.takeMade(index, path, output);
    return made ? std::string(*made) : "(at its turn)";
}

// A maker that gives the file's bytes back, lines ending CR LF, so that what was made shows what
// was read; a line "wrong" leaves the file to its turn.
class CopyLines : public AheadMaker {
public:
    std::size_t mostBytesOf(std::uint64_t size) const override {
        return static_cast<std::size_t>(size) * 2 + 2;
    }
    bool make(TextStream& file, ByteBuffer& made) const override {
        while (!file.AtEndOfStream()) {
            const std::string_view line = file.ReadLine();
            if (line == "wrong") {
                return false;
            }
            made.append(line);
            made.append("\r\n");
        }
        return true;
    }
};
const auto kCopyLines = std::make_shared<const CopyLines>();

// A rename over a file that a worker reads at that moment is refused on Windows, as it is while a
// run reads the file at its turn: the writer tries again, as a program that writes files must.
void renameOver(const std::string& from, const std::string& to) {
    for (int tries = 1;; ++tries) {
        std::error_code error;
        std::filesystem::rename(from, to, error);
        if (!error) {
            return;
        }
        if (tries == 1000) {
            throw std::filesystem::filesystem_error("rename", from, to, error);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Files written by the test a moment ago count as settled: the tests that change one after it was
// read wait for its times to tell.
ReadAhead::Settings justWritten(std::size_t filesAhead = ReadAhead::kFilesAhead,
                                ReadAhead::Start start = ReadAhead::Start::Now) {
    ReadAhead::Settings settings{filesAhead, start, {}};
    settings.settled = std::chrono::milliseconds(0);
    return settings;
}

// Until a change made now gives a file a change time of its own, later than the file at `path`
// has, so that a rewrite of it cannot keep its times.
void waitForTheClockToMovePast(const std::string& path) {
    const auto then = file_io::statusAt(path);
    ASSERT_TRUE(then);
    const std::string probe = path + ".probe";
    for (;;) {
        test::writeFile(probe, "");
        const auto now = file_io::statusAt(probe);
        ASSERT_TRUE(now);
        if (now->changed > then->changed && now->modified > then->modified) {
            break;
        }
    }
    std::filesystem::remove(probe);
}

// What is done at a path, and what the run then takes of it at its turn.
struct PathCase {
    const char* name;
    std::function<void(const std::string& path)> act;
    std::string taken;
};

// A larger file is opened ahead and read at its turn; on Windows, where a handle held would keep
// others from renaming over it, only read at its turn.
#ifdef _WIN32
const std::string kTooLargeTaken = "(at its turn)";
#else
const std::string kTooLargeTaken;
#endif

class ReadAheadKindTest : public testing::TestWithParam<PathCase> {};

// Only what can be read without waiting is read; the rest is met at its turn as if alone.
TEST_P(ReadAheadKindTest, ReadsOnlyRegularFilesThatMayBeHeld) {
    test::TempDir dir;
    const std::vector<std::string> names = {"first.txt", "it"};
    test::writeFile(dir.file(names[0]), kReport);
    GetParam().act(dir.file(names[1]));
    ReadAhead ahead(names, dir.folder(), justWritten());
    ahead.waitUntilIdle();
    EXPECT_EQ(bytesOf(ahead.take(0, dir.file(names[0]))), kReport);
    EXPECT_EQ(bytesOf(ahead.take(1, dir.file(names[1]))), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadAheadKindTest,
    testing::Values(
        PathCase{"AStatisticsFileWhole", [](const std::string& p) { test::writeFile(p, kReport); },
                 kReport},
        PathCase{"AnEmptyFile", [](const std::string& p) { test::writeFile(p, ""); }, ""},
        PathCase{"AFileTooLargeToHold",
                 [](const std::string& p) {
                     test::writeFile(p, std::string(ReadAhead::kFileAtMost + 1, 'x'));
                 },
                 kTooLargeTaken},
        PathCase{"NothingThere", [](const std::string&) {}, "(at its turn)"},
        PathCase{"AFolder", [](const std::string& p) { std::filesystem::create_directory(p); },
                 "(at its turn)"},
        PathCase{"AFifoNeverOpened",
                 [](const std::string& p) {
                     if (!test::makeFifo(p)) {
                         std::filesystem::create_directory(p);  // none on Windows
                     }
                 },
                 "(at its turn)"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    std::vector<std::chrono::microseconds> opens;  // how long the run's own opens took
    bool readsAhead;
};

class ReadAheadStartTest : public testing::TestWithParam<StartCase> {};

// Workers that wait for slow opens start only on several in a row: one now and then may be the
// scheduler's, and on a quick disk handing files to them costs more than it wins.
TEST_P(ReadAheadStartTest, StartsOnlyOnSlowOpensInARow) {
    test::TempDir dir;
    std::vector<std::string> names;
    for (std::size_t i = 0; i <= GetParam().opens.size(); ++i) {
        names.push_back("job" + std::to_string(i) + ".txt");
        test::writeFile(dir.file(names.back()), kReport);
    }
    ReadAhead ahead(names, dir.folder(),
                    justWritten(ReadAhead::kFilesAhead, ReadAhead::Start::OnSlowOpens));
    std::size_t turn = 0;
    for (const auto took : GetParam().opens) {
        EXPECT_EQ(bytesOf(ahead.take(turn, dir.file(names[turn]))), "(at its turn)");
        ahead.openedAtTurn(took);
        ++turn;
    }
    ahead.waitUntilIdle();
    EXPECT_EQ(bytesOf(ahead.take(turn, dir.file(names[turn]))),
              GetParam().readsAhead ? kReport : "(at its turn)");
}

constexpr auto kSlow = ReadAhead::kSlowOpen;
constexpr auto kQuick = ReadAhead::kSlowOpen - std::chrono::microseconds(1);

INSTANTIATE_TEST_SUITE_P(
    Opens, ReadAheadStartTest,
    testing::Values(StartCase{"QuickOpens", {kQuick, kQuick, kQuick, kQuick}, false},
                    StartCase{"SlowInARow", {kSlow, kSlow, kSlow}, true},
                    StartCase{"SlowAfterQuick", {kQuick, kQuick, kSlow, kSlow, kSlow}, true},
                    StartCase{"SlowNowAndThen", {kSlow, kSlow, kQuick, kSlow, kSlow}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadAheadChangeTest : public testing::TestWithParam<PathCase> {};

// Read ahead, or its row made ahead, then changed before its turn: only the very file that was
// read is taken; a row made of another is never used.
TEST_P(ReadAheadChangeTest, TakesAFileOnlyWhileItsPathLeadsToIt) {
    enum class Kind { Bytes, Rows, Batch };
    for (const Kind kind : {Kind::Bytes, Kind::Rows, Kind::Batch}) {
        SCOPED_TRACE(kind == Kind::Bytes  ? "bytes read ahead"
                     : kind == Kind::Rows ? "rows made ahead"
                                          : "rows made in a batch");
        test::TempDir dir;
        const std::vector<std::string> names = {"first.txt", "it"};
        test::writeFile(dir.file(names[0]), kReport);
        test::writeFile(dir.file(names[1]), kReport);
        ReadAhead::Settings settings = justWritten();
        if (kind == Kind::Batch) {
            settings.start = ReadAhead::Start::InBatches;
            settings.batchFiles = 2;
        } else {
            settings.rowsFrom = 0;
        }
        ReadAhead ahead(names, dir.folder(), settings, kind == Kind::Bytes ? nullptr : kCopyLines);
        ahead.waitUntilIdle();
        GetParam().act(dir.file(names[1]));
        if (kind != Kind::Batch) {
            const auto first = ahead.take(0, dir.file(names[0]));
            ASSERT_TRUE(first);
            EXPECT_EQ(first->made.has_value(), kind == Kind::Rows);
            EXPECT_EQ(bytesOf(first), kReport);
        } else {
            EXPECT_EQ(takenOf(ahead, 0, dir.file(names[0])), kReport);
        }
        EXPECT_EQ(takenOf(ahead, 1, dir.file(names[1])), GetParam().taken);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReadAheadChangeTest,
    testing::Values(PathCase{"Unchanged", [](const std::string&) {}, kReport},
                    PathCase{"ReplacedByAnotherOfTheSameSize",
                             [](const std::string& p) {
                                 test::writeFile(p + ".new", std::string(kReport.size(), 'x'));
                                 renameOver(p + ".new", p);
                             },
                             "(at its turn)"},
                    PathCase{"RewrittenInPlaceAtTheSameSize",
                             [](const std::string& p) {
                                 waitForTheClockToMovePast(p);
                                 test::writeFile(p, std::string(kReport.size(), 'x'));
                             },
                             "(at its turn)"},
                    PathCase{"WrittenOverWithTheSameBytes",
                             [](const std::string& p) {
                                 waitForTheClockToMovePast(p);
                                 test::writeFile(p, kReport);
                             },
                             "(at its turn)"},
                    PathCase{
                        "RewrittenInPlaceLonger",
                        [](const std::string& p) { test::writeFile(p, kReport + "More=1\r\n"); },
                        "(at its turn)"},
                    PathCase{"Removed", [](const std::string& p) { std::filesystem::remove(p); },
                             "(at its turn)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rows are made only of files from the size asked for up, and only when plain; what is not plain,
// and a file whose row would hold more than the read-ahead may, is left to its turn. Made rows
// hold no handle.
TEST(ReadAheadRowTest, MakesOnlyThePlainRowsOfFilesFromTheirSizeUp) {
    test::TempDir dir;
    const std::string wrong = "wrong\r\n" + kReport;
    const std::string large(ReadAhead::kHeldAtMost + 1, 'x');
    const std::vector<std::string> names = {"small.txt", "report.txt", "wrong.txt", "large.txt"};
    test::writeFile(dir.file(names[0]), "x\r\n");
    test::writeFile(dir.file(names[1]), kReport);
    test::writeFile(dir.file(names[2]), wrong);
    test::writeFile(dir.file(names[3]), large);
    ReadAhead::Settings settings = justWritten();
    settings.rowsFrom = 4;
    ReadAhead ahead(names, dir.folder(), settings, kCopyLines);
    ahead.waitUntilIdle();
    std::vector<std::optional<AheadFile>> taken;
    for (std::size_t i = 0; i < names.size(); ++i) {
        taken.push_back(ahead.take(i, dir.file(names[i])));
    }
    ASSERT_TRUE(taken[0]);
    EXPECT_FALSE(taken[0]->made);  // read whole instead
    ASSERT_TRUE(taken[1]);
    ASSERT_TRUE(taken[1]->made);
    EXPECT_EQ(bytesOf(taken[1]), kReport);
    EXPECT_EQ(taken[1]->handle.get(), FileHandle().get());
    EXPECT_FALSE(taken[2]);
    EXPECT_TRUE(!taken[3] || !taken[3]->made);
}

#ifdef __linux__
// Started for the rows alone, a worker asks the system for the first bytes of the files a little
// past the ones it makes, for a cold disk to read side by side; what is not a regular file it
// never opens, even for that, and nothing far ahead. Seen by the system's own notice of each open.
TEST(ReadAheadAskedTest, FilesPastTheMadeOnesAreAskedForButNeverAFifo) {
    if (file_io::usableCores() < 2) {
        GTEST_SKIP() << "one core makes no rows ahead";
    }
    test::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        test::writeFile(dir.file(names.back()), kReport);
    }
    const std::size_t fifo = 9;
    std::filesystem::remove(dir.file(names[fifo]));
    ASSERT_TRUE(test::makeFifo(dir.file(names[fifo])));
    const FileHandle notices(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(notices);
    ASSERT_GE(inotify_add_watch(notices.get(), test::bytesOf(dir.path()).c_str(), IN_OPEN), 0);
    ReadAhead::Settings settings =
        justWritten(ReadAhead::kFilesAhead, ReadAhead::Start::OnSlowOpens);
    settings.rowsFrom = 0;
    ReadAhead ahead(names, dir.folder(), settings, kCopyLines);
    EXPECT_FALSE(ahead.take(0, dir.file(names[0])));
    ahead.openedAtTurn(std::chrono::microseconds(10), kReport.size());
    ahead.waitUntilIdle();
    std::set<std::string> opened;
    alignas(inotify_event) char events[64 << 10];
    for (;;) {
        const ssize_t got = read(notices.get(), events, sizeof events);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opened.insert(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    EXPECT_EQ(opened.count(names[1]), 1U);  // a worker's own
    EXPECT_EQ(opened.count(names[fifo + 1]), 1U) << "past the files made ahead";
    EXPECT_EQ(opened.count(names[fifo]), 0U);
    EXPECT_EQ(opened.count(names.back()), 0U);
}
#endif

// Of a run of files in batches, a worker makes the rows of only the small, plain regular files,
// each checked at its turn; the rest, mid-batch, the run meets at its turn as if alone: a question,
// a missing file, one there only later, the output. What is not a regular file, or is larger, is
// never opened.
TEST(ReadAheadBatchTest, MakesOnlyPlainSmallFilesAndLeavesTheRestToTheirTurn) {
    test::TempDir dir;
    const std::vector<std::string> names = {"a.txt",     "wrong.txt", "missing.txt", "fifo",
                                            "folder",    "large.txt", "empty.txt",   "b.txt",
                                            "fresh.txt", "output",    "c.txt"};
    const auto at = [&](std::size_t i) { return dir.file(names[i]); };
    for (const std::size_t i : {0, 7, 9, 10}) {
        test::writeFile(at(i), kReport + names[i] + "\r\n");
    }
    test::writeFile(at(1), "wrong\r\n" + kReport);
    if (!test::makeFifo(at(3))) {
        std::filesystem::create_directory(at(3));  // none on Windows
    }
    std::filesystem::create_directory(at(4));
    test::writeFile(at(5), std::string(ReadAhead::kFileAtMost + 1, 'x'));
    test::writeFile(at(6), "");
    const auto output = file_io::statusAt(at(9));
    ASSERT_TRUE(output);
    std::mutex mutex;
    std::set<std::string> opened;
    ReadAhead::Settings settings = justWritten(ReadAhead::kFilesAhead, ReadAhead::Start::InBatches);
    settings.batchFiles = 3;
    settings.open = [&](const std::string& path) {
        const std::lock_guard lock(mutex);
        opened.insert(path);
        return file_io::openForReading(path);
    };
    ReadAhead ahead(names, dir.folder(), settings, kCopyLines);
    ahead.waitUntilIdle();
    test::writeFile(at(8), kReport);  // there only now
    std::vector<std::string> taken;
    for (std::size_t i = 0; i < names.size(); ++i) {
        taken.push_back(takenOf(ahead, i, at(i), output->identity));
    }
    const std::string turn = "(at its turn)";
    EXPECT_EQ(taken,
              (std::vector<std::string>{kReport + "a.txt\r\n", turn, turn, turn, turn, turn, "",
                                        kReport + "b.txt\r\n", turn, turn, kReport + "c.txt\r\n"}));
    EXPECT_EQ(opened.count(at(3)) + opened.count(at(4)) + opened.count(at(5)), 0U);
}

// A file read whole holds no handle once read: the program that writes it may rename over it or
// delete it, on Windows too, and the process holds no more files than before.
TEST(ReadAheadWholeTest, AFileReadWholeIsClosedAtOnce) {
    test::TempDir dir;
    const std::vector<std::string> names = {"first.txt", "second.txt", "third.txt"};
    for (const auto& name : names) {
        test::writeFile(dir.file(name), kReport);
    }
    const int descriptors = test::openDescriptorCount();
    ReadAhead ahead(names, dir.folder(), justWritten());
    ahead.waitUntilIdle();
    EXPECT_EQ(test::openDescriptorCount(), descriptors);
    test::writeFile(dir.file("new.txt"), kReport);
    renameOver(dir.file("new.txt"), dir.file(names[1]));
    EXPECT_TRUE(std::filesystem::remove(dir.file(names[2])));
    EXPECT_EQ(bytesOf(ahead.take(0, dir.file(names[0]))), kReport);
    EXPECT_EQ(bytesOf(ahead.take(1, dir.file(names[1]))), "(at its turn)");
    EXPECT_EQ(bytesOf(ahead.take(2, dir.file(names[2]))), "(at its turn)");
}

// A file rewritten at the same size so soon after it was read ahead that its times may not have
// moved is read at its turn, whatever the clock's tick.
TEST(ReadAheadSettledTest, AFileChangedJustBeforeItWasReadIsReadAtItsTurn) {
    test::TempDir dir;
    const std::vector<std::string> names = {"first.txt", "it"};
    test::writeFile(dir.file(names[0]), kReport);
    test::writeFile(dir.file(names[1]), kReport);
    ReadAhead ahead(names, dir.folder());
    ahead.waitUntilIdle();
    test::writeFile(dir.file(names[1]), std::string(kReport.size(), 'x'));
    EXPECT_EQ(bytesOf(ahead.take(0, dir.file(names[0]))), "(at its turn)");
    EXPECT_EQ(bytesOf(ahead.take(1, dir.file(names[1]))), "(at its turn)");
}

// Gives every question of a run the same answer, however many the files behind the read-ahead's
// back make it ask. A progress's act, called before the run looks at each file, changes them.
void answerEveryQuestion(test::ScriptedMessages& boxes, Answer answer) {
    boxes.watch = [&boxes, answer](const Message& message) {
        if (message.buttons == Buttons::YesNo) {
            boxes.answer(answer);
        }
    };
}

struct Outcome {
    std::vector<Message> shown;
    std::string output;
    std::vector<test::RecordingProgress::Told> told;  // the progress, file by file
};

// How the files are read ahead: from the first on, their bytes or, from `rowsFrom` bytes up,
// their rows; or their rows alone, from the first file whose row the run makes at its turn,
// which the run makes itself when a worker has not yet.
// Or the rows of files below `rowsFrom` made in batches of `batchFiles`, from the first file on.
struct Way {
    const char* name;
    std::uint64_t rowsFrom;
    ReadAhead::Start start = ReadAhead::Start::Now;
    std::size_t batchFiles = ReadAhead::Settings::kBatchFiles;
};
constexpr Way kBytes{"bytes read ahead", ReadAhead::kNoRows};
constexpr Way kRows{"rows made ahead", 0};
constexpr Way kRowsAlone{"rows alone made ahead", 0, ReadAhead::Start::OnSlowOpens};
constexpr Way kBatches{"rows made in batches", ReadAhead::kRowsFrom, ReadAhead::Start::InBatches,
                       3};
constexpr Way kWays[] = {kBytes, kRows, kRowsAlone, kBatches};

class ReadAheadRunTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 40; ++i) {
            names.push_back("JOB" + std::to_string(i) + ".TXT");
        }
    }
    void writeAll() {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::filesystem::remove(dir.file(names[i]));  // a FIFO of the round before
            test::writeFile(dir.file(names[i]), kReport + "File=" + std::to_string(i) + "\r\n");
        }
    }

    // A fresh set of files, then one run with `filesAhead` files read ahead in that way.
    Outcome run(std::size_t filesAhead, const std::function<bool(int)>& act,
                Answer answer = Answer::Yes, const Way& way = kBytes) {
        prepare();
        test::ScriptedMessages boxes;
        answerEveryQuestion(boxes, answer);
        test::RecordingProgress progress;
        progress.act = act;
        ReadAhead::Settings settings = justWritten(filesAhead, way.start);
        settings.rowsFrom = way.rowsFrom;
        settings.batchFiles = way.batchFiles;
        GenerateOutput(names, dir.folder(), out, FileSystemObject(settings), boxes, progress);
        return {boxes.shown, test::readFile(out), progress.told};
    }
    // The same run one file at a time and with files read ahead in every way: the same messages
    // and bytes.
    void expectAsAlone(const std::function<bool(int)>& act, Answer answer = Answer::Yes) {
        const Outcome alone = run(0, act, answer);
        for (const Way& way : kWays) {
            SCOPED_TRACE(way.name);
            const Outcome ahead = run(ReadAhead::kFilesAhead, act, answer, way);
            EXPECT_EQ(ahead.shown, alone.shown);
            EXPECT_EQ(ahead.output, alone.output);
            EXPECT_EQ(ahead.told, alone.told);
        }
    }

    test::TempDir dir;
    const std::string out = dir.file("out.csv");
    std::vector<std::string> names;
    std::function<void()> prepare = [this] { writeAll(); };
};

// Before file 5 is looked at, the files after it change: each is seen as it is at its turn.
TEST_F(ReadAheadRunTest, AFileChangedSinceItWasReadIsSeenAsItIsAtItsTurn) {
    const auto at = [this](int i) { return dir.file(names[static_cast<std::size_t>(i)]); };
    expectAsAlone([&](int done) {
        if (done == 5) {
            test::writeFile(at(7) + ".new", kReport + "Nu=yes\r\n");
            renameOver(at(7) + ".new", at(7));  // another file of the same size
            test::writeFile(at(8), kReport + "Longer=in place\r\n");
            std::filesystem::remove(at(12));
        }
        return true;
    });
    const std::string output = test::readFile(out);
    EXPECT_NE(output.find("JOB7.TXT,12/16/2026 09:00,12,OK,yes\r\n"), std::string::npos);
    EXPECT_NE(output.find("JOB8.TXT,12/16/2026 09:00,12,OK,in place\r\n"), std::string::npos);
}

// A wrong first line whose file the workers saw first is asked about at its turn, after the rows
// before it; No leaves its name alone as its row and ends the run there, and nothing made of the
// files after it is written.
TEST_F(ReadAheadRunTest, AWrongFirstLineSeenAheadIsAskedAboutAtItsTurn) {
    prepare = [this] {
        writeAll();
        test::writeFile(dir.file(names[5]), "wrong\r\n" + kReport);
    };
    expectAsAlone([](int) { return true; }, Answer::No);
    const Outcome ahead = run(
        ReadAhead::kFilesAhead, [](int) { return true; }, Answer::No, kRows);
    ASSERT_EQ(ahead.shown.size(), 2U);
    EXPECT_EQ(ahead.shown[0], messages::invalidDataFormat(dir.folder() + names[5], 1));
    EXPECT_EQ(ahead.shown[1], messages::importTerminated());
    EXPECT_NE(ahead.output.find("JOB4.TXT,"), std::string::npos);
    EXPECT_TRUE(ahead.output.ends_with("\r\nJOB5.TXT\r\n")) << ahead.output;
}

// Every line of the value table, under every line end, and a file past the line counter's limit:
// the rows made ahead are the run's own, to the byte, and the limit's failure comes at its turn.
TEST_F(ReadAheadRunTest, RowsMadeAheadAreTheRunsOwnToTheByte) {
    names = {"CRLF.TXT", "LF.TXT", "CR.TXT", "NOEND.TXT", "OK.TXT", "LIMIT.TXT", "AFTER.TXT"};
    prepare = [this] {
        const std::vector<std::string> ends = {"\r\n", "\n", "\r", ""};
        for (std::size_t e = 0; e < ends.size(); ++e) {
            const std::string end = ends[e].empty() ? "\n" : ends[e];
            std::string text = "Time of report=12/16/2026 09:00" + end;
            for (const auto& row : test::valueCases()) {
                text.append(row.line).append(end);
            }
            text.append(e + 1 == ends.size() ? "Last=no end  " : "Last=end  " + end);
            test::writeFile(dir.file(names[e]), text);
        }
        test::writeFile(dir.file(names[4]), kReport);
        std::string limit = kReport;
        for (int line = 4; line <= 32768; ++line) {
            limit.append("v\n");
        }
        test::writeFile(dir.file(names[5]), limit);
        test::writeFile(dir.file(names[6]), kReport);
    };
    expectAsAlone([](int) { return true; });
    const Outcome alone = run(0, [](int) { return true; });
    ASSERT_FALSE(alone.shown.empty());
    EXPECT_NE(alone.shown.back().text.find("32767"), std::string::npos);
    EXPECT_NE(alone.output.find("NOEND.TXT,12/16/2026 09:00,12,"), std::string::npos);
}

TEST_F(ReadAheadRunTest, AFileThatAppearsBeforeItsTurnIsRead) {
    prepare = [this] {
        writeAll();
        std::filesystem::remove(dir.file(names[9]));
    };
    expectAsAlone([&](int done) {
        if (done == 8) {
            test::writeFile(dir.file(names[9]), kReport);
        }
        return true;
    });
    EXPECT_NE(test::readFile(out).find("JOB9.TXT"), std::string::npos);
}

// Runs stopped at random points by every way a run can stop early, each against the same run
// one file at a time; every file the workers opened is closed once the run is over.
TEST_F(ReadAheadRunTest, RunsStoppedAtRandomPointsEndAsTheyWouldAlone) {
    std::mt19937 random(20261216);
    const int descriptors = test::openDescriptorCount();
    for (int round = 0; round < 24; ++round) {
        const auto pick = [&] { return static_cast<int>(random() % names.size()); };
        const int cancelAt = pick();
        const int wrongAt = pick();
        const int missingAt = pick();
        const int failingAt = pick();
        const int ways = static_cast<int>(random() % 16);
        const Answer answer = random() % 2 == 0 ? Answer::No : Answer::Yes;
        prepare = [&] {
            writeAll();
            if ((ways & 1) != 0) {
                test::writeFile(dir.file(names[static_cast<std::size_t>(wrongAt)]), "wrong\r\n");
            }
            if ((ways & 2) != 0) {
                std::filesystem::remove(dir.file(names[static_cast<std::size_t>(missingAt)]));
            }
            const std::string failing = dir.file(names[static_cast<std::size_t>(failingAt)]);
            if ((ways & 4) != 0 && std::filesystem::remove(failing) && !test::makeFifo(failing)) {
                test::writeFile(failing, "");
            }
        };
        SCOPED_TRACE("round " + std::to_string(round));
        const auto act = [&](int done) { return (ways & 8) == 0 || done != cancelAt; };
        const Outcome alone = run(0, act, answer);
        // Mixed: files of 62 bytes and up have their rows made, the shorter ones are read whole;
        // or those of 65 bytes and up made alone, the shorter ones in batches.
        const Way eachWay[] = {
            {"mixed", 62}, kBytes,   kRows,
            kRowsAlone,    kBatches, {"batches and alone", 65, ReadAhead::Start::InBatches, 4}};
        const Way& way = eachWay[round % std::size(eachWay)];
        const Outcome ahead = run(ReadAhead::kFilesAhead, act, answer, way);
        EXPECT_EQ(ahead.shown, alone.shown);
        EXPECT_EQ(ahead.output, alone.output);
        EXPECT_EQ(ahead.told, alone.told);
        ReadAhead::waitForWorkersLeftBehind();
        if (descriptors >= 0) {
            EXPECT_EQ(test::openDescriptorCount(), descriptors);
        }
    }
}

// How a run ends early, before the file whose open never returns.
struct EndCase {
    const char* name;
    std::function<void(const std::string& second)> prepare;  // the second file of the list
    bool cancel;                                             // Cancel before the third file
};

class ReadAheadStuckTest : public testing::TestWithParam<EndCase> {};

// A later file whose open never returns, as on a share gone away: the run ends as it would alone,
// its message and its output done while the worker is still in that open; the worker closes what
// it opened once the open returns.
TEST_P(ReadAheadStuckTest, ARunEndsWithoutWaitingForAnOpenItNeverNeeds) {
    test::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("JOB" + std::to_string(i) + ".TXT");
        test::writeFile(dir.file(names.back()), kReport);
    }
    const std::string stuck = names[5];
    GetParam().prepare(dir.file(names[1]));
    const int descriptors = test::openDescriptorCount();

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool returned = false;
    ReadAhead::Settings settings = justWritten();
    settings.rowsFrom = 0;
    settings.open = [&](const std::string& path) {
        if (path.ends_with(stuck)) {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            returned = true;
        }
        return file_io::openForReading(path);
    };
    test::ScriptedMessages boxes;
    answerEveryQuestion(boxes, Answer::No);
    test::RecordingProgress progress;
    progress.act = [&](int done) {
        if (done == 1) {
            // The worker is in the open before the run comes to its end.
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return entered; });
        }
        return !(GetParam().cancel && done == 2);
    };
    const std::string out = dir.file("out.csv");
    GenerateOutput(names, dir.folder(), out, FileSystemObject(settings), boxes, progress);
    {
        const std::lock_guard lock(mutex);
        EXPECT_FALSE(returned);  // the run ended with the open still held up
        released = true;
    }
    changed.notify_all();
    const std::string output = test::readFile(out);

    test::ScriptedMessages aloneBoxes;
    answerEveryQuestion(aloneBoxes, Answer::No);
    test::RecordingProgress aloneProgress;
    aloneProgress.act = [&](int done) { return !(GetParam().cancel && done == 2); };
    GenerateOutput(names, dir.folder(), out, FileSystemObject(0), aloneBoxes, aloneProgress);
    EXPECT_EQ(boxes.shown, aloneBoxes.shown);
    EXPECT_EQ(output, test::readFile(out));

    ReadAhead::waitForWorkersLeftBehind();
    EXPECT_TRUE(returned);
    if (descriptors >= 0) {
        EXPECT_EQ(test::openDescriptorCount(), descriptors);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ReadAheadStuckTest,
    testing::Values(EndCase{"AtAMissingFile",
                            [](const std::string& p) { std::filesystem::remove(p); }, false},
                    EndCase{"AtANoAnswer",
                            [](const std::string& p) { test::writeFile(p, "wrong\r\n"); }, false},
                    EndCase{"AtCancel", [](const std::string&) {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A run that ends before a file whose open never returns keeps none of its row buffers: the worker
// left behind holds the read-ahead's shared state, and each press against a dead share must not
// keep the read-ahead's whole allowance. (The sanitizers' allocators tell no bytes in use.)
TEST(ReadAheadLeftBehindTest, ARunEndedBeforeAStuckOpenKeepsNoRowBuffers) {
    test::TempDir dir;
    std::vector<std::string> names;
    std::string text = kReport;
    while (text.size() < 700000) {
        text += "Key=value some words\r\n";
    }
    for (int i = 0; i < 14; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        test::writeFile(dir.file(names.back()), text);
    }
    std::filesystem::remove(dir.file(names[10]));  // the run ends there
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    ReadAhead::Settings settings = justWritten();
    settings.open = [&](const std::string& path) {
        if (path.ends_with(names[13])) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return released; });
        }
        return file_io::openForReading(path);
    };
    const auto inUse = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = inUse();
    test::ScriptedMessages boxes;
    test::RecordingProgress progress;
    GenerateOutput(names, dir.folder(), dir.file("out.csv"), FileSystemObject(settings), boxes,
                   progress);
    // The other workers finish the files they hold, and free their buffers, after the run: only
    // the one in the stuck open may still run when the bytes in use are counted.
    ReadAhead::waitForWorkersLeftBehind(1);
    const std::size_t after = inUse();
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ReadAhead::waitForWorkersLeftBehind();
    // The stuck worker's own read buffer may stay; no row buffer may.
    EXPECT_LT(after - std::min(after, before), std::size_t{1} << 20);
}
#endif

#ifdef __linux__
// Allowed one core (taskset, a container's cpuset), the run has none to spare for the rows:
// workers making them would only take the run's own core, and leave it the rows to make again.
TEST(ReadAheadCoresTest, NoRowIsMadeAheadOnASingleAllowedCore) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    test::TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("f" + std::to_string(i) + ".txt");
        test::writeFile(dir.file(names.back()), kReport);
    }
    std::atomic<int> workerOpens = 0;
    ReadAhead::Settings settings = justWritten();
    settings.start = ReadAhead::Start::OnSlowOpens;
    settings.rowsFrom = 0;
    settings.open = [&](const std::string& path) {
        ++workerOpens;
        return file_io::openForReading(path);
    };
    test::ScriptedMessages boxes;
    test::RecordingProgress progress;
    progress.act = [](int) {
        // Time enough for workers, were there any, to open the files ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    };
    GenerateOutput(names, dir.folder(), dir.file("out.csv"), FileSystemObject(settings), boxes,
                   progress);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    ReadAhead::waitForWorkersLeftBehind();
    EXPECT_EQ(boxes.shown, std::vector{messages::importCompleted(8)});
    EXPECT_EQ(workerOpens, 0);
}
#endif

}  // namespace
