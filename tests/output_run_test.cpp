/*
 * Runs GenerateOutput end to end against a temporary folder: each test writes input files, runs it
 * with scripted answers to its questions and a progress sink, then compares the messages shown and
 * the output file's bytes. The fixture's run helper sends every run to out.csv unless given
 * another output, keeps the returned RunOutcome and returns the shown messages in order. The cases
 * cover the row format, the Yes/No question on a wrong first line, missing inputs, refusing an
 * output that is also an input, name encodings, the line and name limits, replacing an existing
 * output, stopping from progress, and that every end closes its files and leaves no extra entry
 * behind.
 */
#include "generation/output_run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "system/file_io.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;

// A valid report with CRLF endings; its row below shows that each line gives the text after its
// first '=' as a column, and that the trailing spaces of "OK  " are dropped.
const std::string kJob1 = "Time of report=02/15/2002 09:12\r\nPages=12\r\nStatus=OK  \r\n";
// A row is the file name, then one value per line in file order, comma separated, always ended by
// CRLF.
const std::string kJob1Row = "JOB1.TXT,02/15/2002 09:12,12,OK\r\n";
// Bare LF endings still give a CRLF-ended row, so the input's line endings never reach the output.
const std::string kJob3 = "Time of report=03/01/2002 10:00\nPages=3\n";
const std::string kJob3Row = "JOB3.TXT,03/01/2002 10:00,3\r\n";
const std::string kBadFirstLine = "Pages=7\r\nTime of report=x\r\n";

// The summary box every completed or stopped run ends with: an Ok button, no icon and this fixed
// title.
Message summary(const std::string& text) {
    return {text, Buttons::Ok, Icon::None, "Dorvane"};
}

class GenerateOutputTest : public testing::Test {
protected:
    // folder() ends with a separator, since names are appended to it directly; this is the full
    // name the run reports in its messages.
    std::string path(const std::string& name) const { return dir.folder() + name; }
    void write(const std::string& name, const std::string& bytes) {
        test::writeFile(path(name), bytes);
    }

    // One run into out.csv unless told otherwise; returns what the user saw, and keeps how the
    // run ended in `outcome`.
    std::vector<Message> run(const std::vector<std::string>& names, std::deque<Answer> answers = {},
                             const std::string& output = {}) {
        // Answers are taken in order as questions are asked; shown records every box, questions
        // included.
        test::ScriptedMessages boxes(std::move(answers));
        // An empty output argument means out, so a truly empty output name has to call
        // GenerateOutput directly.
        outcome = GenerateOutput(names, dir.folder(), output.empty() ? out : output,
                                 FileSystemObject(), boxes, progress);
        return boxes.shown;
    }

    test::TempDir dir;
    // Declared after dir because members are built in declaration order and this one needs
    // dir.file.
    const std::string out = dir.file("out.csv");
    NoProgress progress;
    // Overwritten by each call to run, so it holds only the latest run's end.
    RunOutcome outcome;
};

TEST_F(GenerateOutputTest, ThreeValidFilesGiveThreeRowsInListOrder) {
    write("JOB1.TXT", kJob1);
    // Traced line by line: "Time of report=" gives an empty column, the empty line another, "Job
    // done" has no '=' and is kept whole, and "Copies=3=4" splits at its first '=' only, giving
    // "3=4", even without a final line ending.
    write("JOB2.TXT", "Time of report=\r\n\r\nJob done\r\nCopies=3=4");
    write("JOB3.TXT", kJob3);
    // Deliberately out of name order, so the rows follow the list rather than the folder.
    const std::vector<std::string> names = {"JOB3.TXT", "JOB1.TXT", "JOB2.TXT"};
    const std::string expected = kJob3Row + kJob1Row + "JOB2.TXT,,,Job done,3=4\r\n";
    // Both passes expect the same bytes, so a second run replaces the output instead of appending
    // to it.
    for (int pass = 0; pass < 2; ++pass) {  // a second press rewrites the same output
        EXPECT_EQ(run(names),
                  std::vector{summary("Import completed successfully, file(s) processed = 3")});
        EXPECT_EQ(test::readFile(out), expected);
    }
}

TEST_F(GenerateOutputTest, AWrongFirstLineAnsweredYesSkipsThatFile) {
    write("JOB1.TXT", kJob1);
    write("JOB2.TXT", kBadFirstLine);
    write("JOB3.TXT", kJob3);
    // The one Yes answers the question on JOB2; the run goes on to JOB3 and JOB2 gives no row at
    // all.
    const auto shown = run({"JOB1.TXT", "JOB2.TXT", "JOB3.TXT"}, {Answer::Yes});
    const std::vector<Message> expected = {
        messages::invalidDataFormat(path("JOB2.TXT"), 1),
        summary("Import completed, errors encountered in 1 file(s)")};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(test::readFile(out), kJob1Row + kJob3Row);
}

// No does not skip the file: it leaves a row of its name alone, and the run stops after it.
TEST_F(GenerateOutputTest, AWrongFirstLineAnsweredNoLeavesItsNameAloneAndEndsTheRun) {
    write("JOB1.TXT", kJob1);
    write("JOB2.TXT", kBadFirstLine);
    // The third would be told missing if it were read at all.
    std::filesystem::create_directory(path("JOB3.TXT"));
    const auto shown = run({"JOB1.TXT", "JOB2.TXT", "JOB3.TXT"}, {Answer::No});
    const std::vector<Message> expected = {messages::invalidDataFormat(path("JOB2.TXT"), 1),
                                           summary("Import terminated without completing.")};
    EXPECT_EQ(shown, expected);
    // JOB1's row stays, and the file answered No still gets a row of its name alone.
    EXPECT_EQ(test::readFile(out), kJob1Row + "JOB2.TXT\r\n");
    // The first file's too; an empty name of a file answered No leaves no empty row.
    EXPECT_EQ(run({"JOB2.TXT", "JOB1.TXT"}, {Answer::No}).back(), expected.back());
    EXPECT_EQ(test::readFile(out), "JOB2.TXT\r\n");
    test::ScriptedMessages boxes({Answer::No});
    // The folder is the bad file's own path and the name is empty, so folder plus name reaches
    // that file while the name column is empty.
    GenerateOutput({""}, path("JOB2.TXT"), out, FileSystemObject(), boxes, progress);
    EXPECT_EQ(boxes.shown.back(), expected.back());
    // That row would be empty, so nothing is written.
    EXPECT_EQ(test::readFile(out), "");
}

// The variants of a wrong first line are the header check's; here, that one is asked about.
TEST_F(GenerateOutputTest, AByteOrderMarkMakesTheFirstLineWrong) {
    // The three bytes before the key stop the first line from matching; answered Yes, the file
    // gives no row and the output stays empty.
    write("J.TXT", "\xEF\xBB\xBFTime of report=x\r\nPages=1\r\n");
    const std::vector<Message> expected = {
        messages::invalidDataFormat(path("J.TXT"), 1),
        summary("Import completed, errors encountered in 1 file(s)")};
    EXPECT_EQ(run({"J.TXT"}, {Answer::Yes}), expected);
    EXPECT_EQ(test::readFile(out), "");
}

TEST_F(GenerateOutputTest, AnEmptyFileGivesItsNameAloneWithoutAQuestion) {
    write("EMPTY.TXT", "");
    // An empty file asks nothing and still counts as processed.
    EXPECT_EQ(run({"EMPTY.TXT"}),
              std::vector{summary("Import completed successfully, file(s) processed = 1")});
    EXPECT_EQ(test::readFile(out), "EMPTY.TXT\r\n");
}

// A row holds at least the file's name; the empty name of an empty file leaves no row at all.
TEST_F(GenerateOutputTest, AnEmptyNameOfAnEmptyFileLeavesNoEmptyRow) {
    write("EMPTY.TXT", "");
    test::ScriptedMessages boxes;
    // Same trick as before: the folder is the file itself and the name is empty.
    GenerateOutput({""}, path("EMPTY.TXT"), out, FileSystemObject(), boxes, progress);
    EXPECT_EQ(boxes.shown,
              std::vector{summary("Import completed successfully, file(s) processed = 1")});
    EXPECT_EQ(test::readFile(out), "");
}

TEST_F(GenerateOutputTest, OddBytesPassThroughUnchanged) {
    // The s suffix keeps the embedded zero bytes in the std::string. The expected row shows that a
    // lone CR ends a line too, that a line starting with a zero byte still splits at its '=', and
    // that quotes and a comma inside a value are copied with no escaping.
    write("ODD.TXT", "Time of report=\xff\xfe\r\x00k=\x00v\nq=\"a,b\"\r\nlast=\xc3("s);
    run({"ODD.TXT"});
    EXPECT_EQ(test::readFile(out), "ODD.TXT,\xff\xfe,\x00v,\"a,b\",\xc3(\r\n"s);
}

TEST_F(GenerateOutputTest, AMissingInputEndsTheRunKeepingEarlierRows) {
    write("JOB1.TXT", kJob1);
    write("JOB3.TXT", kJob3);
    // A missing input ends the run with that message alone, no summary, and JOB3 after it is never
    // read.
    EXPECT_EQ(run({"JOB1.TXT", "JOB2.TXT", "JOB3.TXT"}),
              std::vector{messages::inputFileMissing(path("JOB2.TXT"))});
    // Rows written before the missing input stay.
    EXPECT_EQ(test::readFile(out), kJob1Row);
}

TEST_F(GenerateOutputTest, AFolderIsAMissingInput) {
    std::filesystem::create_directory(path("SUB.TXT"));
    EXPECT_EQ(run({"SUB.TXT"}), std::vector{messages::inputFileMissing(path("SUB.TXT"))});
}

TEST_F(GenerateOutputTest, AnExistingOutputIsEmptiedEvenWhenTheFirstInputIsMissing) {
    test::writeFile(out, "earlier rows\r\n");
    EXPECT_EQ(run({"GONE.TXT"}), std::vector{messages::inputFileMissing(path("GONE.TXT"))});
    // The old output is emptied before the first input is looked up.
    EXPECT_EQ(test::readFile(out), "");
}

TEST_F(GenerateOutputTest, NothingToDoIsToldAndCreatesNothing) {
    // With no names, the output name is never looked at and "ignored" is never created.
    EXPECT_EQ(run({}, {}, "ignored"), std::vector{messages::noInputFiles()});
    test::ScriptedMessages boxes;
    const FileSystemObject files;
    // With no names and no output, noInputFiles is told, so the names are checked first.
    GenerateOutput({}, dir.folder(), "", files, boxes, progress);
    EXPECT_EQ(boxes.shown, std::vector{messages::noInputFiles()});
    boxes.shown.clear();
    GenerateOutput({"JOB1.TXT"}, dir.folder(), "", files, boxes, progress);
    EXPECT_EQ(boxes.shown, std::vector{messages::noOutputFile()});
    // Neither refusal creates anything in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(GenerateOutputTest, AnOutputThatIsAlsoAnInputIsRefusedUntouched) {
    write("JOB1.TXT", kJob1);
    std::filesystem::create_directory(path("sub"));
    // A hard link is another name for the same file, so the refusal has to compare files rather
    // than spellings.
    std::filesystem::create_hard_link(nativePath(path("JOB1.TXT")), nativePath(path("LINK.TXT")));
    // Different spellings of one file: a "./" step, a doubled separator and a "sub/../" detour.
    std::vector<std::string> outputs = {path("JOB1.TXT"), dir.folder() + "./JOB1.TXT",
                                        dir.folder() + "/JOB1.TXT", path("sub/../JOB1.TXT"),
                                        path("LINK.TXT")};
#ifndef _WIN32
    std::filesystem::create_symlink(path("JOB1.TXT"), path("SOFT.TXT"));
    outputs.push_back(path("SOFT.TXT"));
#endif
    for (const std::string& output : outputs) {
        // E.TXT does not exist, so the refusal must come before any input is read, or the run
        // would report it missing instead.
        EXPECT_EQ(run({"E.TXT", "JOB1.TXT"}, {}, output),
                  std::vector{messages::outputIsInput(output)});
        // The input is left byte for byte as it was.
        EXPECT_EQ(test::readFile(path("JOB1.TXT")), kJob1);
    }
    // The same text in another file is no reason to refuse.
    write("COPY.TXT", kJob1);
    // Identical contents in a separate file are accepted: the check compares files, not what they
    // hold.
    EXPECT_EQ(run({"JOB1.TXT"}, {}, path("COPY.TXT")),
              std::vector{summary("Import completed successfully, file(s) processed = 1")});
}

// Names that reach the output only once it exists: the run must not read its own rows back.
TEST_F(GenerateOutputTest, AnInputThatBecomesTheOutputEndsTheRun) {
    write("JOB1.TXT", kJob1);
    // out.csv only exists once the run has started writing, and the second name resolves to it;
    // the run ends naming the output, keeping JOB1's row.
    EXPECT_EQ(run({"JOB1.TXT", "out.csv"}), std::vector{messages::outputIsInput(out)});
    EXPECT_EQ(test::readFile(out), kJob1Row);

    SKIP_WITHOUT_POSIX("symbolic links need a privilege on Windows");
    std::filesystem::remove(out);
    // A link to the output made while the output does not exist yet, so it only resolves once the
    // run creates it.
    std::filesystem::create_symlink(out, path("DANGLING.TXT"));
    EXPECT_EQ(run({"JOB1.TXT", "DANGLING.TXT"}), std::vector{messages::outputIsInput(out)});
    EXPECT_EQ(test::readFile(out), kJob1Row);
}

// On Windows the reads and the same-file test once spelled names differently: "€" is 0x80 in
// code page 1252 and U+20AC in UTF-16, and the input was emptied as its own output.
TEST_F(GenerateOutputTest, ANonAsciiInputAsItsOwnOutputIsRefused) {
    const std::string euro = "\xe2\x82\xac.TXT";
    write(euro, kJob1);
    EXPECT_EQ(run({euro}, {}, path(euro)), std::vector{messages::outputIsInput(path(euro))});
    EXPECT_EQ(test::readFile(path(euro)), kJob1);
    const std::string omega = "\xce\xa9.TXT";  // in no Western code page
    write(omega, kJob1);
    EXPECT_EQ(run({omega, euro}),
              std::vector{summary("Import completed successfully, file(s) processed = 2")});
    // substr(8) drops "JOB1.TXT", eight bytes, leaving the rest of the row after the name column,
    // which is converted by inSystemCodePage.
    EXPECT_EQ(test::readFile(out), inSystemCodePage(omega) + kJob1Row.substr(8) +
                                       inSystemCodePage(euro) + kJob1Row.substr(8));
}

// The name column in the same single-byte text as the values beside it, as a spreadsheet reads
// the file on Windows: there "é" is the byte E9 of code page 1252, not UTF-8's two bytes.
TEST_F(GenerateOutputTest, TheNameColumnIsInTheSystemCodePage) {
    const std::string name = "r\xc3\xa9sum\xc3\xa9.TXT";
    // The value's bytes are copied unchanged, already in a single-byte encoding.
    write(name, "Time of report=caf\xe9\r\n");
#ifdef _WIN32
    // The expected column bytes hold only for code page 1252, so other systems skip.
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the system's code page is " << ::GetACP() << ", not 1252";
    }
    const std::string column = "r\xe9sum\xe9.TXT";
#else
    // Off Windows the name's bytes go into the column unchanged.
    const std::string& column = name;  // the system's bytes
#endif
    run({name});
    EXPECT_EQ(test::readFile(out), column + ",caf\xe9\r\n");
}

#ifdef _WIN32
// A device opens as if it were a file, takes the rows and keeps none of them.
TEST_F(GenerateOutputTest, ADeviceIsNoOutput) {
    write("JOB1.TXT", kJob1);
    // Bare device names, names with an extension, a space before the extension, other spellings
    // and device names inside a folder are all refused with kPathFileAccess, naming the output as
    // given.
    for (const std::string& device : std::initializer_list<std::string>{
             "NUL", "nul.txt", "CON", "COM1.txt", "LPT9", "aux.csv", "CONIN$", "conout$.csv",
             "Con .txt", "com\xc2\xb9", "LPT\xc2\xb3.csv", path("PRN"), path("sub\\Lpt1.csv")}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(run({"JOB1.TXT"}, {}, device),
                  std::vector{messages::failureReport(Failure(
                      failure_number::kPathFileAccess,
                      "Cannot create output file " + device + ": it is a device, not a file"))});
    }
    // Names that only look like devices are plain files and get a normal run.
    for (const std::string file : {"CONSOLE.TXT", "COM10.csv", "LPT0.csv", "CONIN.csv"}) {
        EXPECT_EQ(run({"JOB1.TXT"}, {}, path(file)),
                  std::vector{summary("Import completed successfully, file(s) processed = 1")})
            << file;
    }
}

TEST_F(GenerateOutputTest, BackslashFoldersEndToEnd) {
    // A folder spelled with a backslash separator, to check joining and messages keep that
    // spelling.
    const std::string folder = test::bytesOf(dir.path()) + "\\";
    write("JOB1.TXT", kJob1);
    test::ScriptedMessages boxes;
    GenerateOutput({"JOB1.TXT", "JOB2.TXT"}, folder, folder + "OUT.CSV", FileSystemObject(), boxes,
                   progress);
    // The missing file is named with the same backslash spelling, and JOB1's row stays.
    EXPECT_EQ(boxes.shown, std::vector{messages::inputFileMissing(folder + "JOB2.TXT")});
    EXPECT_EQ(test::readFile(folder + "OUT.CSV"), kJob1Row);
}
#endif

// The texts of each failure are the text layer's; here, that a failure ends the run at once.
TEST_F(GenerateOutputTest, AnOutputFailureEndsInTheReportWithoutASummary) {
    write("JOB1.TXT", kJob1);
    // The output name is the temporary folder itself, which cannot be created as a file; the run
    // ends in one failure report with the number 75 and no summary.
    const auto shown = run({"JOB1.TXT"}, {}, test::bytesOf(dir.path()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_TRUE(shown[0].text.ends_with("\r\nError number = 75")) << shown[0].text;
}

TEST_F(GenerateOutputTest, AFifoInputIsAFailureNotAHang) {
    SKIP_WITHOUT_POSIX("FIFOs");
    write("JOB1.TXT", kJob1);
    // A FIFO would block an open for reading until a writer appears; the run has to report it as
    // not a regular file instead.
    ASSERT_TRUE(test::makeFifo(path("PIPE.TXT")));
    const auto shown = run({"JOB1.TXT", "PIPE.TXT"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Cannot open input file " + path("PIPE.TXT") +
                                 ": not a regular file\r\nError number = 75");
    // The row written before the FIFO stays.
    EXPECT_EQ(test::readFile(out), kJob1Row);
}

// Makes a file of exactly count lines: a valid first line then count-1 lines of "v", each CRLF
// ended; linesFile(3) is "Time of report=t\r\nv\r\nv\r\n".
std::string linesFile(int count) {
    std::string bytes = "Time of report=t\r\n";
    for (int i = 2; i <= count; ++i) {
        bytes += "v\r\n";
    }
    return bytes;
}

TEST_F(GenerateOutputTest, TheLineCounterOverflowsOnTheLine32767) {
    write("JOB1.TXT", kJob1);
    write("OK.TXT", linesFile(32766));
    write("LONG.TXT", linesFile(32767));
    EXPECT_EQ(run({"JOB1.TXT", "OK.TXT"}),
              std::vector{summary("Import completed successfully, file(s) processed = 2")});

    const auto shown = run({"JOB1.TXT", "LONG.TXT", "OK.TXT"});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Overflow: input file " + path("LONG.TXT") +
                                 " reaches the limit of 32767 lines\r\nError number = 6");
    // The overflow ends the run: OK.TXT after it is never written, JOB1's row stays and no summary
    // is shown.
    EXPECT_EQ(test::readFile(out), kJob1Row);
}

TEST_F(GenerateOutputTest, ExactlyTheLimitOfNamesEndsInTheSummary) {
    write("E.TXT", "");
    // 32767 names of one empty file, the largest list accepted; each gives a row of the name
    // alone.
    const std::vector<std::string> names(32767, "E.TXT");
    EXPECT_EQ(run(names),
              std::vector{summary("Import completed successfully, file(s) processed = 32767")});
    std::string rows;
    for (int i = 0; i < 32767; ++i) {
        rows += "E.TXT\r\n";
    }
    EXPECT_EQ(test::readFile(out), rows);
}

TEST_F(GenerateOutputTest, MoreNamesThanTheLimitOverflowAfterTheOutputIsEmptied) {
    write("E.TXT", "");
    test::writeFile(out, "earlier rows\r\n");
    // 32768 names overflow before any file is read, yet the old output has already been emptied.
    const auto shown = run(std::vector<std::string>(32768, "E.TXT"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(
        shown[0].text,
        "Overflow: 32768 input files chosen, more than the limit of 32767\r\nError number = 6");
    EXPECT_EQ(test::readFile(out), "");
}

// Nothing is destroyed before it is verified: an existing output is replaced only as the run ends,
// by a new file that holds whole rows only.

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    // nativePath and bytesOf turn names to and from the platform's form, so listings compare as
    // the same bytes the tests use.
    for (const auto& entry : std::filesystem::directory_iterator(nativePath(folder))) {
        names.insert(test::bytesOf(entry.path().filename()));
    }
    return names;
}

// From 64 names on, the early test takes the folder's listing for a lookup of each, and Wine lists
// a symbolic link as a plain file: what it misses, the run must see before it empties anything.
TEST_F(GenerateOutputTest, ALinkEitherWayBetweenAnInputAndTheOutputIsRefusedAmongManyNames) {
    std::vector<std::string> names;
    // Seventy names, above the 64 from which the existing comment says the early check works from
    // the folder listing.
    for (int i = 10; i < 80; ++i) {
        names.push_back("J" + std::to_string(i) + ".TXT");
        write(names.back(), kJob1);
    }
    test::writeFile(out, "earlier rows\r\n");
    // Skips where links cannot be made or do not read through to their target.
    if (!test::makeSymlink(out, path("LINK.TXT")) ||
        test::readFile(path("LINK.TXT")) != "earlier rows\r\n") {
        GTEST_SKIP() << "symbolic links cannot be made here, or do not lead to their target "
                        "(Wine's; scripts/windows_check.sh tries links made by the host)";
    }
    // An input name that is a link to the output; the run refuses it before emptying the output.
    names[40] = "LINK.TXT";
    EXPECT_EQ(run(names), std::vector{messages::outputIsInput(out)});
    EXPECT_EQ(test::readFile(out), "earlier rows\r\n");

    names[40] = "J50.TXT";
    // Now the output name itself is a link to one of the inputs.
    ASSERT_TRUE(test::makeSymlink(path("J50.TXT"), path("TO_INPUT.CSV")));
    EXPECT_EQ(run(names, {}, path("TO_INPUT.CSV")),
              std::vector{messages::outputIsInput(path("TO_INPUT.CSV"))});
    // The linked input keeps its contents.
    EXPECT_EQ(test::readFile(path("J50.TXT")), kJob1);
}

#ifndef _WIN32

// From 64 names on, the early test takes the folder listing's word, and a bind mount lists as a
// plain file; the run itself must still see that the input is the output.
TEST_F(GenerateOutputTest, AnInputMountedOnTheOutputIsNeverEmptied) {
    // Bind mounts need root, so other users skip.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "bind mounts need root";
    }
    std::filesystem::create_directory(path("in"));
    std::filesystem::create_directory(path("out"));
    const std::string keep = path("out/keep.txt");
    test::writeFile(keep, "PRECIOUS DATA");
    std::vector<std::string> names;
    for (int i = 1; i <= 64; ++i) {
        names.push_back((i < 10 ? "f0" : "f") + std::to_string(i) + ".txt");
        write("in/" + names.back(), kJob1);
    }
    const std::string mounted = path("in/f01.txt");
    // After the bind mount, in/f01.txt opens keep.txt, though its name and listing say otherwise.
    if (::mount(keep.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "mounts are not allowed here: " << std::strerror(errno);
    }
    // Counts on either side of the 64-name threshold, so both ways of checking are tried.
    for (const std::size_t count : {std::size_t{63}, std::size_t{64}}) {
        SCOPED_TRACE(count);
        test::ScriptedMessages boxes;
        GenerateOutput({names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count)},
                       path("in/"), keep, FileSystemObject(), boxes, progress);
        EXPECT_EQ(boxes.shown, std::vector{messages::outputIsInput(keep)});
        EXPECT_EQ(test::readFile(keep), "PRECIOUS DATA");
        // The output folder holds only keep.txt, so no new file was left there.
        EXPECT_EQ(entriesOf(path("out")), std::set<std::string>{"keep.txt"});
    }
    // Detaches the mount so the temporary folder can be removed afterwards.
    ASSERT_EQ(::umount2(mounted.c_str(), MNT_DETACH), 0);
}

TEST_F(GenerateOutputTest, AReplacedOutputKeepsItsModeAndALinkStaysALink) {
    write("JOB1.TXT", kJob1);
    test::writeFile(out, "earlier rows\r\n");
    // The replaced output is expected to keep this 0640 mode rather than take a new file's
    // default.
    std::filesystem::permissions(out, std::filesystem::perms(0640));
    run({"JOB1.TXT"});
    EXPECT_EQ(test::readFile(out), kJob1Row);
    EXPECT_EQ(std::filesystem::status(out).permissions(), std::filesystem::perms(0640));

    std::filesystem::create_directory(path("real"));
    test::writeFile(path("real/target.csv"), "earlier rows\r\n");
    // The target is relative to the link's folder; the run must write through the link, not over
    // it.
    std::filesystem::create_symlink("real/target.csv", path("link.csv"));  // relative to the link
    EXPECT_EQ(run({"JOB1.TXT"}, {}, path("link.csv")),
              std::vector{summary("Import completed successfully, file(s) processed = 1")});
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.csv")));
    EXPECT_EQ(test::readFile(path("real/target.csv")), kJob1Row);
    // The target's folder gains no other entry.
    EXPECT_EQ(entriesOf(path("real")), std::set<std::string>{"target.csv"});
}

// A file of several names cannot be replaced without parting them: it is written in place, and
// only once every name has been looked up by itself.
TEST_F(GenerateOutputTest, AHardLinkedOutputIsWrittenInPlaceOnceEveryNameIsCleared) {
    test::writeFile(out, "earlier rows\r\n");
    std::filesystem::create_hard_link(out, path("other.csv"));
    // Sixty-nine copies of JOB1 plus the hard link make seventy names, above the 64 threshold.
    std::vector<std::string> names(69, "JOB1.TXT");
    write("JOB1.TXT", kJob1);
    names.push_back("other.csv");
    // other.csv is the output under another name, so the run is refused and the output untouched.
    EXPECT_EQ(run(names), std::vector{messages::outputIsInput(out)});
    EXPECT_EQ(test::readFile(out), "earlier rows\r\n");

    names.pop_back();
    EXPECT_EQ(run(names),
              std::vector{summary("Import completed successfully, file(s) processed = 69")});
    // Without that name the run succeeds, and 69 rows are readable through the other name, so the
    // shared file was written in place.
    EXPECT_EQ(test::readFile(path("other.csv")).size(), 69 * kJob1Row.size());
}

// A write that fails part-way leaves whole rows, and says so even when another failure ended
// the run first.
TEST_F(GenerateOutputTest, RowsThatCannotBeWrittenAreToldAndWholeRowsKept) {
    // Called before the size limit is lowered, so going past it shows up as the "File too large"
    // text expected below.
    ignoreWriteSignals();
    std::vector<std::string> names;
    for (int i = 10; i < 30; ++i) {
        names.push_back("JOB" + std::to_string(i) + ".TXT");
        write(names.back(), kJob1);
    }
    // JOBnn.TXT is one byte longer than JOB1.TXT, so each row is 33+1 = 34 bytes.
    const std::size_t row = kJob1Row.size() + 1;  // JOBnn.TXT
    // The thirteenth input becomes a FIFO, which the run reaches after the write limit has already
    // been passed.
    std::filesystem::remove(path(names[12]));
    ASSERT_TRUE(test::makeFifo(path(names[12])));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // 8*34 + 17 = 289 bytes: room for eight whole rows and half of the ninth.
    limited.rlim_cur = 8 * row + row / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Restoring the limit right after both runs keeps later tests unaffected even if an assertion
    // fails.
    const auto behind = run(names);
    const auto alone = run({names[0], names[1], names[2], names[3], names[4], names[5], names[6],
                            names[7], names[8], names[9]});
    ::setrlimit(RLIMIT_FSIZE, &saved);

    const std::string tooLarge = "Cannot write output file " + out + ": File too large";
    // Both failures are reported in one kDiskFull report, the write failure first and the FIFO's
    // after it.
    EXPECT_EQ(behind,
              std::vector{messages::failureReport(Failure(
                  failure_number::kDiskFull, tooLarge + "\r\nCannot open input file " +
                                                 path(names[12]) + ": not a regular file"))});
    // With only the first ten names the write failure is reported alone.
    EXPECT_EQ(alone,
              std::vector{messages::failureReport(Failure(failure_number::kDiskFull, tooLarge))});
    const std::string kept = test::readFile(out);
    // 8 * 34 = 272 bytes: the half row that would have fit is not kept.
    EXPECT_EQ(kept.size(), 8 * row);
    EXPECT_TRUE(kept.ends_with("\r\n"));
    // The inputs plus the one output, so no partial file remains.
    EXPECT_EQ(entriesOf(dir.folder()).size(), names.size() + 1);
}

TEST(PermissionsTest, AFolderYouMayNotWriteGetsNoNewOutputButItsWritableFilesAreWritten) {
    // Root bypasses folder permissions, so the test cannot fail for root.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root is never denied; CTest runs this as nobody";
    }
    test::TempDir dir;
    test::writeFile(dir.file("JOB1.TXT"), kJob1);
    std::filesystem::create_directory(dir.file("locked"));
    test::writeFile(dir.file("locked/old.csv"), "earlier rows\r\n");
    // Read and search only: nothing new can be created in the folder, but its files keep their own
    // permissions.
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms(0555));
    NoProgress progress;
    test::ScriptedMessages boxes;
    GenerateOutput({"JOB1.TXT"}, dir.folder(), dir.file("locked/new.csv"), FileSystemObject(),
                   boxes, progress);
    GenerateOutput({"JOB1.TXT"}, dir.folder(), dir.file("locked/old.csv"), FileSystemObject(),
                   boxes, progress);
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms(0755));
    // The new name fails with kPermissionDenied while the existing file is written, so a writable
    // output in that folder is written in place.
    EXPECT_EQ(boxes.shown,
              (std::vector{messages::failureReport(Failure(failure_number::kPermissionDenied,
                                                           "Cannot create output file " +
                                                               dir.file("locked/new.csv") +
                                                               ": Permission denied")),
                           summary("Import completed successfully, file(s) processed = 1")}));
    EXPECT_EQ(test::readFile(dir.file("locked/old.csv")), kJob1Row);
}
#endif

// Told before each file, in list order; stopping there ends the run as a No answer does, before
// that file is looked at.
TEST_F(GenerateOutputTest, ProgressIsToldBeforeEachFileAndItsStopEndsTheRunThere) {
    write("JOB1.TXT", kJob1);
    write("JOB3.TXT", kJob3);
    // Like run, but with the given progress sink, so each case can record or stop it.
    const auto runWith = [&](test::RecordingProgress& sink, const std::vector<std::string>& names,
                             std::deque<Answer> answers = {}, const std::string& output = {}) {
        test::ScriptedMessages boxes(std::move(answers));
        GenerateOutput(names, dir.folder(), output.empty() ? out : output, FileSystemObject(),
                       boxes, sink);
        return boxes.shown;
    };
    using Told = test::RecordingProgress::Told;

    test::RecordingProgress all;
    EXPECT_EQ(runWith(all, {"JOB1.TXT", "JOB3.TXT"}),
              std::vector{summary("Import completed successfully, file(s) processed = 2")});
    // Each report is the index of the file, the total and its full name, given before that file.
    EXPECT_EQ(all.told, (std::vector<Told>{{0, 2, path("JOB1.TXT")}, {1, 2, path("JOB3.TXT")}}));

    // The stopped-at file is never opened: a missing one says nothing.
    test::RecordingProgress stopped;
    // stopAt = 2 stops at the second report, before GONE.TXT is opened, so no missing message
    // appears.
    stopped.stopAt = 2;
    EXPECT_EQ(runWith(stopped, {"JOB1.TXT", "GONE.TXT", "JOB3.TXT"}),
              std::vector{summary("Import terminated without completing.")});
    EXPECT_EQ(stopped.told.size(), 2u);
    EXPECT_EQ(test::readFile(out), kJob1Row);

    test::RecordingProgress first;
    first.stopAt = 1;
    // Stopping at the first report still ends in the terminated summary, after the output has been
    // emptied.
    EXPECT_EQ(runWith(first, {"JOB1.TXT"}),
              std::vector{summary("Import terminated without completing.")});
    EXPECT_EQ(test::readFile(out), "");

    // Nothing after the end: a missing file, a No, a refusal before any file.
    test::RecordingProgress missing;
    runWith(missing, {"GONE.TXT", "JOB1.TXT"});
    // The missing file ends the run; JOB1 is never reported.
    EXPECT_EQ(missing.told, (std::vector<Told>{{0, 2, path("GONE.TXT")}}));
    write("BAD.TXT", kBadFirstLine);
    test::RecordingProgress answeredNo;
    runWith(answeredNo, {"BAD.TXT", "JOB1.TXT"}, {Answer::No});
    EXPECT_EQ(answeredNo.told.size(), 1u);
    test::RecordingProgress refused;
    runWith(refused, {"JOB1.TXT"}, {}, path("JOB1.TXT"));
    // A refused output ends the run before any file is reported.
    EXPECT_TRUE(refused.told.empty());
}

// Removed while the run works, the output is not there to be replaced: the rows take its free
// name and the run ends as it would have.
TEST_F(GenerateOutputTest, AnOutputRemovedDuringTheRunGetsTheRowsAtItsName) {
    write("JOB1.TXT", kJob1);
    write("JOB3.TXT", kJob3);
    test::writeFile(out, "earlier rows\r\n");
    test::RecordingProgress removing;
    // act runs at each report with the count done; at 1 it removes the output between the two
    // files, and returning true lets the run go on.
    removing.act = [&](int done) {
        if (done == 1) {
            std::filesystem::remove(out);
        }
        return true;
    };
    test::ScriptedMessages boxes;
    GenerateOutput({"JOB1.TXT", "JOB3.TXT"}, dir.folder(), out, FileSystemObject(), boxes,
                   removing);
    EXPECT_EQ(boxes.shown,
              std::vector{summary("Import completed successfully, file(s) processed = 2")});
    // Both rows reach out, the one written before the removal included.
    EXPECT_EQ(test::readFile(out), kJob1Row + kJob3Row);
}

// A progress window goes as the run ends, before the message that says how, whichever it is;
// it stays over a question.
TEST_F(GenerateOutputTest, TheProgressWindowGoesBeforeTheMessageThatEndsTheRun) {
    write("JOB1.TXT", kJob1);
    write("BAD.TXT", kBadFirstLine);
    const auto seenIn = [&](const std::vector<std::string>& names, std::deque<Answer> answers,
                            const std::string& output) {
        std::vector<std::string> seen;
        test::ScriptedMessages boxes(std::move(answers));
        // watch records each box as it is shown and ended records the window going, so the two
        // orders can be compared in one list.
        boxes.watch = [&](const Message& message) { seen.push_back(message.text); };
        test::RecordingProgress watching;
        watching.ended = [&] { seen.push_back("(the progress window goes)"); };
        GenerateOutput(names, dir.folder(), output, FileSystemObject(), boxes, watching);
        return seen;
    };
    const std::string goes = "(the progress window goes)";
    EXPECT_EQ(seenIn({"JOB1.TXT"}, {}, out),
              (std::vector<std::string>{goes, messages::importCompleted(1).text}));
    // The question comes while the window is still up; the window goes only before the message
    // that ends the run.
    EXPECT_EQ(seenIn({"BAD.TXT", "JOB1.TXT"}, {Answer::No}, out),
              (std::vector<std::string>{messages::invalidDataFormat(path("BAD.TXT"), 1).text, goes,
                                        messages::importTerminated().text}));
    EXPECT_EQ(seenIn({"GONE.TXT"}, {}, out),
              (std::vector<std::string>{goes, messages::inputFileMissing(path("GONE.TXT")).text}));
    const auto failed = seenIn({"JOB1.TXT"}, {}, test::bytesOf(dir.path()));
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], goes);
    EXPECT_TRUE(failed[1].starts_with("Cannot create output file ")) << failed[1];
}

// Each way a run ends comes back as a value, and the message that ended it is the one that value
// gives: a script's status never depends on the wording.
TEST_F(GenerateOutputTest, EachEndComesBackAsTheOutcomeItsMessageTells) {
    write("JOB1.TXT", kJob1);
    write("JOB3.TXT", kJob3);
    write("BAD.TXT", kBadFirstLine);
    using End = RunOutcome::End;
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::deque<Answer> answers;
        std::string output;
        int stopAt;
        RunOutcome outcome;
    };
    // In Skipped, files is 2, the two BAD.TXT files answered Yes, not the one file that gave a
    // row.
    const std::vector<Case> cases = {
        {"Completed", {"JOB1.TXT", "JOB3.TXT"}, {}, out, 0, {.end = End::Completed, .files = 2}},
        {"Skipped",
         {"BAD.TXT", "JOB1.TXT", "BAD.TXT"},
         {Answer::Yes, Answer::Yes},
         out,
         0,
         {.end = End::Skipped, .files = 2}},
        {"AnsweredNo", {"JOB1.TXT", "BAD.TXT"}, {Answer::No}, out, 0, {.end = End::Stopped}},
        {"Cancelled", {"JOB1.TXT", "JOB3.TXT"}, {}, out, 2, {.end = End::Stopped}},
        {"MissingInput",
         {"JOB1.TXT", "GONE.TXT"},
         {},
         out,
         0,
         {.end = End::InputMissing, .path = path("GONE.TXT")}},
        {"Failure",
         std::vector<std::string>(32768, "JOB1.TXT"),
         {},
         out,
         0,
         {.end = End::Failed,
          .failureNumber = failure_number::kOverflow,
          .failureText = "Overflow: 32768 input files chosen, more than the limit of 32767"}},
        {"OutputIsAnInput",
         {"JOB1.TXT"},
         {},
         path("JOB1.TXT"),
         0,
         {.end = End::OutputIsInput, .path = path("JOB1.TXT")}},
        {"OutputBecomesAnInput",
         {"JOB1.TXT", "out.csv"},
         {},
         out,
         0,
         {.end = End::OutputIsInput, .path = out}},
        {"NoInputFiles", {}, {}, out, 0, {.end = End::NoInputFiles}},
        {"NoOutputFile", {"JOB1.TXT"}, {}, "", 0, {.end = End::NoOutputFile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedMessages boxes(c.answers);
        test::RecordingProgress watching;
        watching.stopAt = c.stopAt;
        const RunOutcome outcome =
            GenerateOutput(c.names, dir.folder(), c.output, FileSystemObject(), boxes, watching);
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_FALSE(boxes.shown.empty());
        // The last box shown is exactly what endingMessageOf derives from the outcome.
        EXPECT_EQ(endingMessageOf(outcome), boxes.shown.back());
    }
    // A cancelled dialog's failure ends a handler without a word.
    EXPECT_EQ(endingMessageOf(failedWith(Failure(failure_number::kCancelled, "Cancelled"))),
              std::nullopt);
}

TEST_F(GenerateOutputTest, EveryEndClosesEveryFile) {
    // A negative count means the platform cannot list descriptors.
    const int before = test::openDescriptorCount();
    if (before < 0) {
        GTEST_SKIP() << "the platform does not list open descriptors";
    }
    write("JOB1.TXT", kJob1);
    write("BAD.TXT", kBadFirstLine);
    write("LONG.TXT", linesFile(32767));
    struct End {
        const char* name;
        std::vector<std::string> names;
        std::deque<Answer> answers;
        std::string output;
    };
    std::vector<End> ends = {
        {"Success", {"JOB1.TXT"}, {}, out},
        {"AnsweredYes", {"JOB1.TXT", "BAD.TXT"}, {Answer::Yes}, out},
        {"AnsweredNo", {"JOB1.TXT", "BAD.TXT", "JOB1.TXT"}, {Answer::No}, out},
        {"MissingInput", {"JOB1.TXT", "GONE.TXT"}, {}, out},
        {"OutputIsAnInput", {"JOB1.TXT"}, {}, path("JOB1.TXT")},
        {"FailedOpen", {"JOB1.TXT"}, {}, test::bytesOf(dir.path())},
        {"Overflow", {"JOB1.TXT", "LONG.TXT"}, {}, out},
    };
#ifndef _WIN32
    ASSERT_TRUE(test::makeFifo(path("PIPE.TXT")));
    ends.push_back({"UnreadableInput", {"JOB1.TXT", "PIPE.TXT"}, {}, out});
    // /dev/full accepts the open but fails every write.
    ends.push_back({"FailedWrite", {"JOB1.TXT"}, {}, "/dev/full"});
#endif
    // No end leaves a new file behind: the folder holds the inputs and the one output.
    std::set<std::string> files = {"BAD.TXT", "JOB1.TXT", "LONG.TXT", "out.csv"};
#ifndef _WIN32
    files.insert("PIPE.TXT");
#endif
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        EXPECT_FALSE(run(end.names, end.answers, end.output).empty());
        // Each end must close what it opened, so the count returns to where it began.
        EXPECT_EQ(test::openDescriptorCount(), before);
        // The listing never changes, so no end leaves a half-written file or other extra entry.
        EXPECT_EQ(entriesOf(dir.folder()), files);
    }
}

}  // namespace
