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

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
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
    int flags = -1;  // the inode's, where the file system keeps them
    bool operator==(const Kept&) const = default;
};

void PrintTo(const Kept& kept, std::ostream* out) {
    *out << kept.owner << ':' << kept.group << " mode " << std::oct << kept.mode << " flags "
         << kept.flags << std::dec;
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
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &kept.flags) != 0) {
        kept.flags = -1;
    }
    ::close(file);
    return kept;
}

// "" once the file or folder has the inode flags added; why not where the file system has none.
std::string addFlags(const std::string& path, int flags) {
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int has = 0;
    const bool added = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &has) == 0 &&
                       (has |= flags, ::ioctl(file, FS_IOC_SETFLAGS, &has) == 0);
    const std::string why =
        std::string("the file system takes no such inode flags: ") + std::strerror(errno);
    ::close(file);
    return added ? std::string() : why;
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

// The capability cap_net_raw+ep as the system keeps it in security.capability: a revision with
// the effective bit, then the permitted and inheritable sets, low words first.
const std::string kNetRaw(
    "\x01\x00\x00\x02\x00\x20\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00",
    20);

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
    // The system clears both bits as a user without CAP_FSETID writes the new file.
    {"ASetuidAndSetgidFileReplacedByItsOwner", Presser::Nobody, true,
     [](const std::string& folder, const std::string& file) {
         ownAndMode(folder, kNobody, kNogroup, 0755);
         ownAndMode(file, kNobody, kNogroup, 06755);
         return std::string();
     },
     OutputFile::Way::Replacing},
    // The system drops a file's capability at every write, root's too.
    {"AFileCapability", Presser::Us, true,
     [](const std::string&, const std::string& file) {
         return setAttribute(file, "security.capability", kNetRaw);
     },
     OutputFile::Way::Replacing},
    {"NoAtimeAndNoDumpFlags", Presser::Us, false,
     [](const std::string&, const std::string& file) {
         return addFlags(file, FS_NOATIME_FL | FS_NODUMP_FL);
     },
     OutputFile::Way::Replacing},
    // A new file takes such flags from its folder: not what the old file had.
    {"AFolderWhoseFlagsTheOutputHasNot", Presser::Us, false,
     [](const std::string& folder, const std::string&) {
         return addFlags(folder, FS_NOATIME_FL | FS_NODUMP_FL);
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

// As the user who runs it, not root, who alone writes without the system clearing the bits.
TEST(PermissionsTest, ASetuidAndSetgidOutputKeepsBothBitsAfterTheRowsAreWritten) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root's writes clear no bits; CTest runs this as nobody";
    }
    for (const auto& steps : bothWays()) {
        test::TempDir dir;
        const std::string file = dir.file("out.csv");
        test::writeFile(file, kOld);
        ASSERT_EQ(::chmod(file.c_str(), 06755), 0) << std::strerror(errno);
        const Kept before = keptOf(file);
        EXPECT_EQ(press(file, *steps), OutputFile::Way::Replacing);
        EXPECT_EQ(keptOf(file), before);
    }
}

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

struct RemovedBeforeTheRename : OutputFile::Steps {
    RemovedBeforeTheRename(bool withoutName, std::string output)
        : unnamed(withoutName), file(std::move(output)) {}
    bool unnamedFiles() override { return unnamed; }
    void beforeRename() override { fs::remove(file); }
    bool unnamed;
    std::string file;
};

// Nothing is at the name to be replaced, and nothing else came to it: the rows take it.
TEST(OutputFileTest, AnOutputRemovedBeforeTheRenameGetsTheRowsAtItsName) {
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        test::TempDir dir;
        const std::string file = dir.file("out.csv");
        test::writeFile(file, kOld);
        RemovedBeforeTheRename removed(unnamed, file);
        EXPECT_EQ(press(file, removed), OutputFile::Way::Replacing);
        EXPECT_EQ(test::readFile(file), kRows);
        EXPECT_EQ(entriesOf(dir.folder()), std::set<std::string>{"out.csv"});
    }
}

// Clears the inode flags it was given as it goes, so that the folder can be removed.
class Flagged {
public:
    Flagged(std::string path, int flags) : path_(std::move(path)), flags_(flags) {
        why_ = addFlags(path_, flags_);
    }
    ~Flagged() {
        const int file = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int has = 0;
        if (file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &has) == 0) {
            has &= ~flags_;
            ::ioctl(file, FS_IOC_SETFLAGS, &has);
        }
        ::close(file);
    }
    Flagged(const Flagged&) = delete;
    Flagged& operator=(const Flagged&) = delete;
    const std::string& why() const { return why_; }

private:
    std::string path_;
    int flags_;
    std::string why_;
};

// Neither can be emptied or replaced: refused as the run starts, not after its work.
TEST(OutputFileTest, AnAppendOnlyOrImmutableOutputIsRefusedUntouched) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root marks files append-only or immutable";
    }
    for (const int flag : {FS_APPEND_FL, FS_IMMUTABLE_FL}) {
        SCOPED_TRACE(flag);
        test::TempDir dir;
        const std::string file = dir.file("out.csv");
        test::writeFile(file, kOld);
        const Flagged flagged(file, flag);
        if (!flagged.why().empty()) {
            GTEST_SKIP() << flagged.why();
        }
        try {
            OutputFile::open(file);
            ADD_FAILURE() << "opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(),
                      "Cannot create output file " + file + ": Operation not permitted");
        }
        EXPECT_EQ(test::readFile(file), kOld);
        EXPECT_EQ(entriesOf(dir.folder()), std::set<std::string>{"out.csv"});
    }
}

// A new file could be made there but never take the output's name, nor be removed again.
TEST(OutputFileTest, AnOutputInAnAppendOnlyFolderIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root marks folders append-only";
    }
    test::TempDir dir;
    const std::string file = dir.file("out.csv");
    test::writeFile(file, kOld);
    const Flagged flagged(dir.folder(), FS_APPEND_FL);
    if (!flagged.why().empty()) {
        GTEST_SKIP() << flagged.why();
    }
    for (const auto& steps : bothWays()) {
        EXPECT_EQ(press(file, *steps), OutputFile::Way::InPlace);
        EXPECT_EQ(test::readFile(file), kRows);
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
