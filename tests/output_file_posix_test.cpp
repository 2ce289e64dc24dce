#include "system/output_file_posix.h"
#include "system/output_file.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "system/signal_cleanup.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr gid_t kStaff = 50;
constexpr int kSkipped = 77;  // a child's exit: what it needs is not allowed here
const std::string kOld = "earlier rows\r\n";
const std::string kRows = "new rows\r\n";

// The system's own steps, and the same in a folder that has no unnamed files (FUSE, a network
// share): both ways a new file is made are tried.
struct NamedFiles : OutputFile::Steps {
    bool unnamedFiles() override { return false; }
};

std::vector<std::unique_ptr<OutputFile::Steps>> bothWays() {
    std::vector<std::unique_ptr<OutputFile::Steps>> ways;
    ways.push_back(std::make_unique<OutputFile::Steps>());
    ways.push_back(std::make_unique<NamedFiles>());
    return ways;
}

// One press: the rows written and committed. How the output was written.
OutputFile::Way press(const std::string& path, OutputFile::Steps& steps) {
    OutputFile out = OutputFile::open(path, steps);
    const OutputFile::Way way = out.way();
    out.emptyInPlace();
    const auto wrote = file_io::writeSome(out.handle(), kRows.data(), kRows.size());
    EXPECT_TRUE(wrote && *wrote == kRows.size());
    out.commit(kRows.size());
    return way;
}

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What a replacement must keep of a file.
struct Kept {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;
    bool operator==(const Kept&) const = default;
};

void PrintTo(const Kept& kept, std::ostream* out) {
    *out << kept.owner << ':' << kept.group << " mode " << std::oct << kept.mode << std::dec;
    for (const auto& [name, value] : kept.attributes) {
        *out << ' ' << name << '(' << value.size() << " bytes)";
    }
}

Kept keptOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    Kept kept{status.st_uid, status.st_gid, status.st_mode & 07777, {}};
    std::string names(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
    names.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        std::string value(65536, '\0');
        const ssize_t got =
            ::lgetxattr(path.c_str(), names.c_str() + at, value.data(), value.size());
        value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        kept.attributes[names.c_str() + at] = value;
    }
    return kept;
}

// A POSIX ACL as the system keeps it in its attribute: a version, then each entry's tag,
// permissions and id, in the order of their tags.
std::string aclOf(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

constexpr std::uint32_t kAnyone = 0xffffffff;
// u::rw- u:nobody:rw- g::r-- m::rw- o::---
const std::string kNobodyMayWrite = aclOf({{0x01, 6, kAnyone},
                                           {0x02, 6, kNobody},
                                           {0x04, 4, kAnyone},
                                           {0x10, 6, kAnyone},
                                           {0x20, 0, kAnyone}});

// "" once set; why not where the file system keeps no such attributes.
std::string setAttribute(const std::string& path, const char* name, const std::string& value) {
    if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0) {
        return {};
    }
    return std::string("the file system takes no ") + name + ": " + std::strerror(errno);
}

void ownAndMode(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << std::strerror(errno);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << std::strerror(errno);
}

// Runs `work` in a child process as nobody: its exit status.
int asNobody(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 1;
        if (::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0) {
            try {
                status = work();
            } catch (...) {
                status = 2;
            }
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Presser { Us, Nobody };

struct KeepCase {
    const char* name;
    Presser by;
    bool needsRoot;
    // Makes the folder and the output in it as the case has them: why not, or "".
    std::function<std::string(const std::string& folder, const std::string& file)> make;
    OutputFile::Way way;
};

const KeepCase kKeepCases[] = {
    {"AnAclThatLetsAnotherUserWrite", Presser::Us, false,
     [](const std::string&, const std::string& file) {
         return setAttribute(file, "system.posix_acl_access", kNobodyMayWrite);
     },
     OutputFile::Way::Replacing},
    {"AnExtendedAttribute", Presser::Us, false,
     [](const std::string&, const std::string& file) {
         return setAttribute(file, "user.tag", "kept");
     },
     OutputFile::Way::Replacing},
    // A new file in a setgid folder takes the folder's group: staff must not come to write it.
    {"AFileInASetgidFolderReplacedByItsOwner", Presser::Nobody, true,
     [](const std::string& folder, const std::string& file) {
         ownAndMode(folder, 0, kStaff, 02777);
         ownAndMode(file, kNobody, kNogroup, 0660);
         return std::string();
     },
     OutputFile::Way::Replacing},
    {"AFileInASetgidFolderReplacedByRoot", Presser::Us, true,
     [](const std::string& folder, const std::string& file) {
         ownAndMode(folder, 0, kStaff, 02777);
         ownAndMode(file, kNobody, kNogroup, 0660);
         return std::string();
     },
     OutputFile::Way::Replacing},
    {"ASetuidAndSetgidFileOfAnotherUser", Presser::Us, true,
     [](const std::string&, const std::string& file) {
         ownAndMode(file, kNobody, kNogroup, 06755);
         return std::string();
     },
     OutputFile::Way::Replacing},
    {"APrivateFileInAFolderWithADefaultAcl", Presser::Us, false,
     [](const std::string& folder, const std::string& file) {
         fs::permissions(file, fs::perms(0640));
         return setAttribute(folder, "system.posix_acl_default", kNobodyMayWrite);
     },
     OutputFile::Way::Replacing},
    // Nobody may give a new file root as its owner: the file itself is written.
    {"AFileOfAnotherUserInAFolderAnyoneWrites", Presser::Nobody, true,
     [](const std::string& folder, const std::string& file) {
         ownAndMode(folder, 0, 0, 0777);
         ownAndMode(file, 0, 0, 0666);
         return std::string();
     },
     OutputFile::Way::InPlace},
};

void PrintTo(const KeepCase& how, std::ostream* out) {
    *out << how.name;
}

class KeepTest : public testing::TestWithParam<KeepCase> {};

TEST_P(KeepTest, TheNewRowsKeepEverythingTheOutputHadOrAreWrittenInPlace) {
    const KeepCase& how = GetParam();
    if (how.needsRoot && ::geteuid() != 0) {
        GTEST_SKIP() << "only root gives files to other users";
    }
    test::TempDir dir;
    int round = 0;
    for (const auto& steps : bothWays()) {
        SCOPED_TRACE(round);
        const std::string folder = dir.file("round" + std::to_string(++round));
        const std::string file = folder + "/out.csv";
        fs::create_directory(folder);
        test::writeFile(file, kOld);
        if (const std::string why = how.make(folder, file); !why.empty()) {
            GTEST_SKIP() << why;
        }
        const Kept before = keptOf(file);
        if (how.by == Presser::Us) {
            EXPECT_EQ(press(file, *steps), how.way);
        } else {
            EXPECT_EQ(asNobody([&] { return static_cast<int>(press(file, *steps)) + 10; }),
                      static_cast<int>(how.way) + 10);
        }
        EXPECT_EQ(test::readFile(file), kRows);
        EXPECT_EQ(keptOf(file), before);
        EXPECT_EQ(entriesOf(folder), std::set<std::string>{"out.csv"});
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, KeepTest, testing::ValuesIn(kKeepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 250 bytes: a new file named after the output would pass the file system's limit of 255.
TEST(OutputFileTest, ANameNearTheLimitIsReplacedAgainAndAgain) {
    test::TempDir dir;
    std::string name;
    for (int i = 0; i < 41; ++i) {
        name += "報告";
    }
    name += ".csv";
    ASSERT_EQ(name.size(), 250U);
    const std::string file = dir.file(name);
    test::writeFile(file, kOld);
    for (const auto& steps : bothWays()) {
        EXPECT_EQ(press(file, *steps), OutputFile::Way::Replacing);
        EXPECT_EQ(press(file, *steps), OutputFile::Way::Replacing);
        EXPECT_EQ(test::readFile(file), kRows);
    }
    EXPECT_EQ(entriesOf(dir.folder()), std::set<std::string>{name});
}

// As containers mount single files: nothing can be renamed over it, so it is written itself.
TEST(OutputFileTest, AFileMountedOverTheOutputIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounts need root";
    }
    test::TempDir dir;
    const std::string source = dir.file("source.csv");
    const std::string file = dir.file("out.csv");
    test::writeFile(source, kOld);
    test::writeFile(file, "under the mount\r\n");
    const pid_t child = ::fork();
    if (child == 0) {
        // A mount of the child's own, gone with it.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(source.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            ::_exit(kSkipped);
        }
        OutputFile::Steps steps;
        try {
            ::_exit(press(file, steps) == OutputFile::Way::InPlace ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkipped) {
        GTEST_SKIP() << "mounts are not allowed here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(source), kRows);
    EXPECT_EQ(test::readFile(file), "under the mount\r\n");
}

// /dev/stdout of a script's pipe: a link only the system can follow, to what is written in place.
TEST(OutputFileTest, ALinkToAPipeIsWrittenThrough) {
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe(pipe.data()), 0);
    const FileHandle reading(pipe[0]);
    const FileHandle writing(pipe[1]);
    OutputFile::Steps steps;
    EXPECT_EQ(press("/proc/self/fd/" + std::to_string(writing.get()), steps),
              OutputFile::Way::InPlace);
    std::string got(64, '\0');
    got.resize(
        static_cast<std::size_t>(std::max(0L, ::read(reading.get(), got.data(), got.size()))));
    EXPECT_EQ(got, kRows);
}

// A link planted by another user in a shared folder, which the system refuses to follow for us:
// the run must not follow it by hand to the file it names.
TEST(OutputFileTest, ALinkTheSystemWillNotFollowIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can plant another user's link";
    }
    if (test::readFile("/proc/sys/fs/protected_symlinks") != "1\n") {
        GTEST_SKIP() << "the system follows every link here (fs.protected_symlinks is off)";
    }
    const test::TempDir dir;
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string secret = dir.file("secret");
    test::writeFile(secret, kOld);
    ::chmod(secret.c_str(), 0600);
    const std::string link = shared + "/out.csv";
    fs::create_symlink(secret, link);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNogroup), 0);
    for (const auto& steps : bothWays()) {
        EXPECT_THROW(press(link, *steps), Failure);
        EXPECT_EQ(test::readFile(secret), kOld);
    }
}

struct FailingClose : OutputFile::Steps {
    explicit FailingClose(bool withoutName) : unnamed(withoutName) {}
    bool unnamedFiles() override { return unnamed; }
    // As a network file system that tells of a full disk only at the close.
    std::optional<SystemError> close(FileHandle& file) override {
        file.reset();
        return file_io::errorOf(ENOSPC);
    }
    bool unnamed;
};

struct NameTakenBeforeTheRename : OutputFile::Steps {
    NameTakenBeforeTheRename(bool withoutName, std::string output)
        : unnamed(withoutName), file(std::move(output)) {}
    bool unnamedFiles() override { return unnamed; }
    void beforeRename() override {
        test::writeFile(file + ".theirs", "their rows\r\n");
        fs::rename(file + ".theirs", file);
    }
    bool unnamed;
    std::string file;
};

// Whatever fails before the new rows take the output's place, the old output stays whole and
// nothing is left beside it.
TEST(OutputFileTest, AFailureBeforeTheRenameKeepsTheOldOutputAndTellsWhy) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        test::TempDir dir;
        const std::string file = dir.file("out.csv");
        test::writeFile(file, kOld);
        FailingClose failingClose(unnamed);
        try {
            press(file, failingClose);
            ADD_FAILURE() << "the close that failed was not told";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), failure_number::kDiskFull);
            EXPECT_EQ(failure.description(),
                      "Cannot write output file " + file + ": No space left on device");
        }
        EXPECT_EQ(test::readFile(file), kOld);

        NameTakenBeforeTheRename taken(unnamed, file);
        try {
            press(file, taken);
            ADD_FAILURE() << "the name taken was not told";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number(), failure_number::kPathFileAccess);
            EXPECT_EQ(failure.description(),
                      "Cannot write output file " + file +
                          ": another file took its name during the run, and was left as it is");
        }
        EXPECT_EQ(test::readFile(file), "their rows\r\n");
        EXPECT_EQ(entriesOf(dir.folder()), std::set<std::string>{"out.csv"});
    }
}

struct SignalledBeforeTheRename : OutputFile::Steps {
    explicit SignalledBeforeTheRename(int signal) : ending(signal) {}
    void beforeRename() override { ::raise(ending); }
    int ending;
};

struct SignalledCase {
    const char* name;
    int signal;
    bool duringTheRun;  // false: once the new file has its name, just before the rename
};

const SignalledCase kSignalledCases[] = {
    {"TermDuringTheRun", SIGTERM, true},   {"IntDuringTheRun", SIGINT, true},
    {"HupDuringTheRun", SIGHUP, true},     {"TermBeforeTheRename", SIGTERM, false},
    {"IntBeforeTheRename", SIGINT, false}, {"HupBeforeTheRename", SIGHUP, false},
};

void PrintTo(const SignalledCase& how, std::ostream* out) {
    *out << how.name;
}

class SignalTest : public testing::TestWithParam<SignalledCase> {};

// A logout's SIGTERM, a Ctrl+C, a closed terminal: the old output whole, nothing beside it, and
// the process ended by the signal, as its parent expects.
TEST_P(SignalTest, EndsTheRunLeavingTheOldOutputAndNothingElse) {
    const SignalledCase& how = GetParam();
    test::TempDir dir;
    const std::string file = dir.file("out.csv");
    test::writeFile(file, kOld);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(how.signal, SIG_DFL);
        signal_cleanup::install();
        NamedFiles named;
        SignalledBeforeTheRename late(how.signal);
        OutputFile::Steps& steps = how.duringTheRun ? static_cast<OutputFile::Steps&>(named) : late;
        try {
            OutputFile out = OutputFile::open(file, steps);
            (void)file_io::writeSome(out.handle(), kRows.data(), kRows.size());
            if (how.duringTheRun) {
                ::raise(how.signal);
            }
            out.commit(kRows.size());
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), how.signal);
    EXPECT_EQ(test::readFile(file), kOld);
    EXPECT_EQ(entriesOf(dir.folder()), std::set<std::string>{"out.csv"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, testing::ValuesIn(kSignalledCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
