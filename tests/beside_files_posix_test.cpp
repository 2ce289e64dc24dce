// What a run killed while its new file had a name leaves beside the output, and what the next
// run in that folder takes away: only that, never a file of a run that may still need it.
#include "system/beside_files_posix.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "system/output_file.h"
#include "system/output_file_posix.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kOld = "earlier rows\r\n";
const std::string kRows = "new rows\r\n";

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A folder without unnamed files (FUSE, a network share): the new file is named for the run.
struct NamedFiles : OutputFile::Steps {
    bool unnamedFiles() override { return false; }
};

// With unnamed files, the name comes just before the rename: killed there.
struct KilledBeforeTheRename : OutputFile::Steps {
    void beforeRename() override { ::raise(SIGKILL); }
};

void press(const std::string& path) {
    OutputFile out = OutputFile::open(path);
    out.emptyInPlace();
    const auto written = file_io::writeSome(out.handle(), kRows.data(), kRows.size());
    ASSERT_TRUE(written && *written == kRows.size());
    out.commit(kRows.size());
}

// A process number that no process has now: a child's, once it has ended.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(LeftoverTest, ARunKilledWhileItsNewFileHasANameLeavesItForTheNextRunToRemove) {
    for (const bool duringTheRun : {true, false}) {
        SCOPED_TRACE(duringTheRun ? "named for the run" : "named before the rename");
        test::TempDir dir;
        const std::string file = dir.file("out.csv");
        test::writeFile(file, kOld);
        const pid_t child = ::fork();
        if (child == 0) {
            NamedFiles named;
            KilledBeforeTheRename late;
            OutputFile::Steps& steps = duringTheRun ? static_cast<OutputFile::Steps&>(named) : late;
            OutputFile out = OutputFile::open(file, steps);
            file_io::writeSome(out.handle(), kRows.data(), kRows.size());
            if (duringTheRun) {
                ::raise(SIGKILL);
            }
            out.commit(kRows.size());
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        const std::set<std::string> left = entriesOf(dir.folder());
        ASSERT_EQ(left.size(), 2u);
        const std::string part = *left.begin();  // ".quillet-…" sorts before "out.csv"
        EXPECT_TRUE(part.starts_with(".quillet-") && part.ends_with(".part")) << part;
        EXPECT_NE(part.find("-" + std::to_string(child) + "-"), std::string::npos) << part;
        EXPECT_LE(part.size(), 63u) << "short, whatever the host's name";
        EXPECT_EQ(test::readFile(file), kOld);

        press(file);
        EXPECT_EQ(entriesOf(dir.folder()), std::set<std::string>{"out.csv"});
        EXPECT_EQ(test::readFile(file), kRows);
    }
}

// Each name the folder may hold beside the output, and whether the next run keeps it.
struct Beside {
    std::string name;
    enum Kind { File, Folder, Link, SecondName, OthersFile } kind;
    bool kept;
};

TEST(LeftoverTest, OnlyThisUsersFilesOfEndedRunsOfThisHostGo) {
    const pid_t gone = endedProcess();
    const std::string ended = beside_files::newName(gone);
    const std::string ours = ended.substr(0, ended.find('-' + std::to_string(gone) + '-') + 1);
    const std::string random = ended.substr(ended.size() - 17, 12);
    const std::string goneNumber = std::to_string(gone);
    const std::vector<Beside> cases = {
        {ended, Beside::File, false},
        {beside_files::newName(gone), Beside::File, false},
        {beside_files::newName(::getpid()), Beside::File, true},  // its maker runs
        {beside_files::newName(1), Beside::File, true},           // so does init
        {".quillet-elsewhere+0123abcd-" + goneNumber + "-" + random + ".part", Beside::File,
         true},                                              // another host's
        {".quillet-k3x9q2mzt7ab.part", Beside::File, true},  // no maker to ask about
        {ours + goneNumber + "-" + random.substr(1) + ".part", Beside::File, true},
        {ours + goneNumber + "-" + random + ".part.bak", Beside::File, true},
        {ours + "0" + goneNumber + "-" + random + ".part", Beside::File, true},
        {ours + goneNumber + "-ABCDEFGHIJKL.part", Beside::File, true},
        {beside_files::newName(gone), Beside::Folder, true},
        {beside_files::newName(gone), Beside::Link, true},
        {beside_files::newName(gone), Beside::SecondName, true},
        {beside_files::newName(gone), Beside::OthersFile, true},
    };
    test::TempDir dir;
    const std::string folder = dir.folder();
    test::writeFile(folder + "kept.csv", kOld);
    std::set<std::string> after = {"kept.csv", "out.csv"};
    for (const Beside& the : cases) {
        const std::string path = folder + the.name;
        switch (the.kind) {
            case Beside::Folder:
                fs::create_directory(path);
                break;
            case Beside::Link:
                fs::create_symlink("kept.csv", path);
                break;
            case Beside::SecondName:
                fs::create_hard_link(folder + "kept.csv", path);
                break;
            default:
                test::writeFile(path, "rows");
        }
        if (the.kind == Beside::OthersFile && ::chown(path.c_str(), 65534, 65534) != 0) {
            ::unlink(path.c_str());  // not root: no file of another user to make
            continue;
        }
        if (the.kept) {
            after.insert(the.name);
        }
    }
    press(folder + "out.csv");
    EXPECT_EQ(entriesOf(folder), after);
    EXPECT_EQ(test::readFile(folder + "kept.csv"), kOld);
}

}  // namespace
