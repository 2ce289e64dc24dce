// The output replaced on Windows: the names the system calls are given, a holder of the output,
// the files made beside it, and each failure ReplaceFileW documents.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generation/output_run.h"
#include "system/file_io_win32.h"
#include "system/output_file.h"
#include "system/output_file_win32.h"
#include "system/unique_resource.h"
#include "system/utf16_win32.h"
#include "test_support.h"

namespace {

const std::string kJob = "Time of report=t\r\nPages=2\r\n";
const std::string kRow = "JOB.TXT,t,2\r\n";
const std::string kOld = "earlier rows\r\n";

std::wstring longName(const std::string& path) {
    return L"\\\\?\\" + wideOf(path);
}

// Fixtures under names longer than MAX_PATH: through \\?\, which the C library's files lack.
void writeLong(const std::string& path, const std::string& bytes) {
    FileHandle file(::CreateFileW(longName(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path;
    DWORD wrote = 0;
    EXPECT_TRUE(
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr));
    EXPECT_EQ(file.close(), std::nullopt);
}

std::string readLong(const std::string& path) {
    const FileHandle file(::CreateFileW(longName(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return "(cannot be read)";
    }
    std::string bytes(1 << 16, '\0');
    DWORD got = 0;
    ::ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    return bytes;
}

// The names in a folder, with whether each is hidden; and removes the folder's tree if asked.
std::set<std::string> entriesOf(const std::string& folder, bool remove = false) {
    std::set<std::string> names;
    WIN32_FIND_DATAW found{};
    const FolderSearch search(::FindFirstFileW(longName(folder + "\\*").c_str(), &found));
    if (!search) {
        return names;
    }
    do {
        const std::string name = utf8Of(found.cFileName);
        if (name == "." || name == "..") {
            continue;
        }
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        names.insert(name +
                     ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? " (hidden)" : ""));
        if (remove && isFolder) {
            entriesOf(folder + "\\" + name, true);
            ::RemoveDirectoryW(longName(folder + "\\" + name).c_str());
        } else if (remove) {
            ::DeleteFileW(longName(folder + "\\" + name).c_str());
        }
    } while (::FindNextFileW(search.get(), &found));
    return names;
}

class WindowsOutputTest : public testing::Test {
protected:
    std::string full(const std::string& name) const { return root + "\\" + name; }

    // One run of JOB.TXT in `folder` into `output`; what the user saw.
    std::vector<Message> run(const std::string& folder, const std::string& output) {
        test::ScriptedMessages boxes;
        NoProgress progress;
        GenerateOutput({"JOB.TXT"}, folder, output, FileSystemObject(), boxes, progress);
        return boxes.shown;
    }
    std::vector<Message> run(const std::string& output = "out.csv") {
        return run(root + "\\", full(output));
    }

    test::TempDir dir;
    const std::string root = test::bytesOf(dir.path());
    const std::vector<Message> done = {messages::importCompleted(1)};
};

// Names the user types or the dialog gives, each written new and then replaced. Wine's
// ReplaceFileW once failed every second press of a bare name or a path without a drive; a path
// over MAX_PATH needs \\?\ on a Windows without long paths turned on.
struct NameCase {
    const char* name;
    std::function<std::string(const std::string& root)> folder;  // of the inputs and the output
};

class OutputNameTest : public WindowsOutputTest, public testing::WithParamInterface<NameCase> {};

TEST_P(OutputNameTest, IsWrittenNewThenReplaced) {
    const test::KeepCurrentDirectory keep;
    std::filesystem::current_path(dir.path());
    const std::string folder = GetParam().folder(root);
    std::string real = root;  // the folder of the files, as the test reaches it
    if (folder.size() > MAX_PATH) {
        real = folder.substr(0, folder.size() - 1);
        for (std::size_t at = root.size(); at != std::string::npos;) {
            at = real.find('\\', at + 1);
            ASSERT_TRUE(::CreateDirectoryW(longName(real.substr(0, at)).c_str(), nullptr));
        }
    }
    writeLong(real + "\\JOB.TXT", kJob);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        EXPECT_EQ(run(folder, folder + "old.csv"), done);
        EXPECT_EQ(readLong(real + "\\old.csv"), kRow);
        EXPECT_EQ(entriesOf(real), (std::set<std::string>{"JOB.TXT", "old.csv"}));
    }
    if (real != root) {
        entriesOf(root, true);  // beyond what the C library's remove_all reaches
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNameTest,
    testing::Values(
        NameCase{"Bare", [](const std::string&) { return std::string(); }},
        NameCase{"WithoutADrive", [](const std::string& root) { return root.substr(2) + "\\"; }},
        // Wine takes a name that begins with "/" for one of the host's: the first stays "\\".
        NameCase{"WithoutADriveInSlashes",
                 [](const std::string& root) {
                     std::string folder = root.substr(2) + "/";
                     std::replace(folder.begin() + 1, folder.end(), '\\', '/');
                     return folder;
                 }},
        NameCase{"OverMaxPath",
                 [](const std::string& root) {
                     std::string folder = root;
                     while (folder.size() < 300) {
                         folder += "\\" + std::string(40, 'd');
                     }
                     return folder + "\\";
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Under Wine those names pass whether or not the system calls get full names (Wine has no
// MAX_PATH, and its ReplaceFileW cuts at backslashes only when it makes a name of its own): what
// Windows is given is checked here.
TEST(SystemPathTest, IsTheFullNameWithTheLongPrefixFromMaxPathOn) {
    const test::KeepCurrentDirectory keep;
    const test::TempDir dir;
    std::filesystem::current_path(dir.path());
    const std::wstring root = wideOf(test::bytesOf(dir.path()));
    const std::string driveless = test::bytesOf(dir.path()).substr(2);
    EXPECT_EQ(systemPath("summary.csv"), root + L"\\summary.csv");
    EXPECT_EQ(systemPath(driveless + "\\old.csv"), root + L"\\old.csv");
    EXPECT_EQ(systemPath(driveless + "/sub/../old.csv"), root + L"\\old.csv");
    const std::string deep = std::string(300, 'd');
    EXPECT_EQ(systemPath(deep), L"\\\\?\\" + root + L"\\" + wideOf(deep));
    EXPECT_EQ(systemPath("\\\\server\\share\\" + deep),
              L"\\\\?\\UNC\\server\\share\\" + wideOf(deep));
    EXPECT_EQ(systemPath("\\\\?\\C:\\x"), L"\\\\?\\C:\\x");  // already the system's
    EXPECT_EQ(systemPath(""), L"");
}

// A holder who shares writing but not deleting, as Python's open() and many log viewers hold a
// file, or not reading: ReplaceFileW, which opens the output to read and delete it, would fail
// after the whole run, so the rows go into the file itself. One who shares no writing is refused
// at once.
TEST_F(WindowsOutputTest, AHolderWhoRefusesDeletingOrReadingGetsTheRowsInPlace) {
    test::writeFile(full("JOB.TXT"), kJob);
    for (const DWORD shared :
         {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        test::writeFile(full("out.csv"), kOld);
        FileHandle holder(::CreateFileW(wideOf(full("out.csv")).c_str(), GENERIC_READ, shared,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_EQ(run(), done) << shared;
        // In place, what the holder holds is the output, rows and all; replaced, the old bytes.
        char held[64] = {};
        DWORD got = 0;
        EXPECT_TRUE(::ReadFile(holder.get(), held, sizeof held, &got, nullptr));
        holder.reset();
        EXPECT_EQ(std::string(held, got), kRow) << shared;
        EXPECT_EQ(test::readFile(full("out.csv")), kRow) << shared;
        EXPECT_EQ(entriesOf(root), (std::set<std::string>{"JOB.TXT", "out.csv"})) << shared;
    }

    FileHandle reader(::CreateFileW(wideOf(full("out.csv")).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    const auto shown = run();
    reader.reset();
    EXPECT_EQ(shown, std::vector{messages::failureReport(Failure(
                         failure_number::kPermissionDenied,
                         "Cannot create output file " + full("out.csv") + ": " +
                             systemTextOf(ERROR_SHARING_VIOLATION) + " (system error 32)"))});
    EXPECT_EQ(test::readFile(full("out.csv")), kRow);
}

// The new file is hidden while the run works (and temporary, where the file system keeps that
// mark: Wine's does not); the output, replaced, has the marks it had, and archive as a changed
// file: Wine's ReplaceFileW leaves the new file's marks on it.
TEST_F(WindowsOutputTest, TheNewFileIsHiddenUntilItTakesTheOutputsPlace) {
    test::writeFile(full("JOB.TXT"), kJob);
    constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY |
                             FILE_ATTRIBUTE_ARCHIVE;
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_NORMAL}, DWORD{FILE_ATTRIBUTE_HIDDEN},
          DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE},
          DWORD{FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}}) {
        test::writeFile(full("out.csv"), kOld);
        ASSERT_TRUE(::SetFileAttributesW(wideOf(full("out.csv")).c_str(), attributes));
        const DWORD before = ::GetFileAttributesW(wideOf(full("out.csv")).c_str());
        OutputFile output = OutputFile::open(full("out.csv"));
        ASSERT_EQ(output.way(), OutputFile::Way::Replacing);
        std::set<std::string> during = entriesOf(root);
        ASSERT_EQ(during.size(), 3u);
        const std::string made = *during.rbegin();  // "~quillet-...", after "out.csv"
        EXPECT_TRUE(made.starts_with("~quillet-") && made.ends_with(".tmp (hidden)")) << made;
        EXPECT_LE(made.find(' '), 40u) << "short, whatever the output's name";
        output.commit(0);
        const DWORD now = ::GetFileAttributesW(wideOf(full("out.csv")).c_str());
        EXPECT_EQ(now & kMarks, (before & kMarks) | FILE_ATTRIBUTE_ARCHIVE)
            << std::hex << before << " became " << now;
        EXPECT_EQ(test::readFile(full("out.csv")), "");
        ::SetFileAttributesW(wideOf(full("out.csv")).c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(entriesOf(root), (std::set<std::string>{"JOB.TXT", "out.csv"}));
    }
}

// The user the tests run as, in the access lists' text.
std::wstring userSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    const std::unique_ptr<void, HandleCloser> ownedToken(token);
    std::vector<char> user(256);
    DWORD size = 0;
    const bool told = ::GetTokenInformation(token, TokenUser, user.data(),
                                            static_cast<DWORD>(user.size()), &size);
    wchar_t* text = nullptr;
    if (!told ||
        !::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        return {};
    }
    const LocalMemory owned(text);
    return text;
}

// The access list written as `sddl` ("D:P(...)" when protected), and what it is read as.
struct AccessList {
    explicit AccessList(const std::wstring& sddl) {
        PSECURITY_DESCRIPTOR made = nullptr;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &made, nullptr)) {
            descriptor.reset(made);
        }
        BOOL defaulted = FALSE;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        valid = descriptor && ::GetSecurityDescriptorDacl(made, &present, &list, &defaulted) &&
                ::GetSecurityDescriptorControl(made, &control, &revision);
        protect = (control & SE_DACL_PROTECTED) != 0;
    }
    LocalMemory descriptor;
    BOOL present = FALSE;
    PACL list = nullptr;
    bool protect = false;
    bool valid = false;
};

// Gives the folder the access list, its files and folders to inherit what it says.
bool setAccessList(const std::string& folder, const std::wstring& sddl) {
    const AccessList access(sddl);
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION | (access.protect ? PROTECTED_DACL_SECURITY_INFORMATION
                                                    : UNPROTECTED_DACL_SECURITY_INFORMATION);
    std::wstring name = wideOf(folder);
    return access.valid && ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr,
                                                   nullptr, access.list, nullptr) == ERROR_SUCCESS;
}

// A new file made with the access list, as a user's program makes a private file. (Wine 8 makes
// a file's list its Unix mode, and takes a new list on an existing file only in part.)
bool writeWithAccessList(const std::string& path, const std::wstring& sddl,
                         const std::string& bytes) {
    const AccessList access(sddl);
    if (!access.valid) {
        return false;
    }
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), access.descriptor.get(), FALSE};
    FileHandle file(::CreateFileW(wideOf(path).c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    DWORD wrote = 0;
    const bool written =
        ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
        wrote == bytes.size();
    return !file.close() && written;
}

// The file's access list as text, its inheritance with it.
std::string accessListOf(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(wideOf(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "(not told)";
    }
    const LocalMemory owned(descriptor);
    wchar_t* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return "(not written)";
    }
    const LocalMemory ownedText(text);
    return utf8Of(text);
}

// The new file has the old output's access list from the start, as the old one had it, protected
// or inheriting: made with the folder's, it would show the rows to everyone the folder lets in
// until ReplaceFileW gives it the old one's at the end (and under Wine, whose ReplaceFileW gives
// none, after it too). Wine keeps a list only as the Unix mode's owner and other bits: there
// both cases come to the owner alone.
struct AccessCase {
    const char* name;
    const wchar_t* output;  // the output's access list, ME standing for the user
};

class AccessListTest : public WindowsOutputTest, public testing::WithParamInterface<AccessCase> {};

TEST_P(AccessListTest, IsTheOldOutputsWhileTheRunWorksAndAfter) {
    const std::wstring me = userSid();
    ASSERT_FALSE(me.empty());
    // A shared folder: everyone may read what is made in it.
    ASSERT_TRUE(setAccessList(root, L"D:P(A;OICI;FA;;;" + me + L")(A;OICI;FR;;;WD)"));
    test::writeFile(full("JOB.TXT"), kJob);
    std::wstring output = GetParam().output;
    output.replace(output.find(L"ME"), 2, me);
    ASSERT_TRUE(writeWithAccessList(full("out.csv"), output, kOld));
    const std::string old = accessListOf(full("out.csv"));
    ASSERT_NE(old, accessListOf(full("JOB.TXT"))) << "the folder's list is the output's";

    test::RecordingProgress progress;
    std::optional<std::string> during;
    progress.act = [&](int done) {
        for (const std::string& entry : entriesOf(root)) {
            if (done == 1 && entry.starts_with("~quillet-")) {  // a row written, one to come
                during = accessListOf(full(entry.substr(0, entry.find(' '))));
            }
        }
        return true;
    };
    test::ScriptedMessages boxes;
    GenerateOutput({"JOB.TXT", "JOB.TXT"}, root + "\\", full("out.csv"), FileSystemObject(), boxes,
                   progress);
    EXPECT_EQ(boxes.shown, std::vector{messages::importCompleted(2)});
    EXPECT_EQ(during, old) << "while the run works";
    EXPECT_EQ(accessListOf(full("out.csv")), old) << "after it";
    EXPECT_EQ(test::readFile(full("out.csv")), kRow + kRow);
}

INSTANTIATE_TEST_SUITE_P(AccessLists, AccessListTest,
                         testing::Values(AccessCase{"OwnerOnly", L"D:P(A;;FA;;;ME)"},
                                         // Windows would add the folder's entries; Wine 8 keeps
                                         // none but the owner's.
                                         AccessCase{"InheritingAnEntryOfItsOwn",
                                                    L"D:(A;;FA;;;ME)(A;;FW;;;BU)"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A process number the system has no process for, below `below`, where one can be found.
std::optional<DWORD> endedProcess(DWORD below = 0xFFFFFFFFu) {
    for (DWORD process = (below - 1) & ~3u; process > 0xFFFF0000u; process -= 4) {
        const ProcessHandle handle(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
        if (!handle && ::GetLastError() == ERROR_INVALID_PARAMETER) {
            return process;
        }
    }
    return std::nullopt;
}

// What a crashed run left is removed by the next run in the folder; nothing else is. The old
// outputs are another run's than the new rows, which would otherwise be a half-done replace.
TEST_F(WindowsOutputTest, TheNextRunRemovesWhatAnEndedProcessLeft) {
    const auto ended = endedProcess();
    ASSERT_TRUE(ended.has_value());
    const auto endedToo = endedProcess(*ended);
    ASSERT_TRUE(endedToo.has_value());
    const std::string running = std::to_string(::GetCurrentProcessId());
    const std::string gone = std::to_string(*ended);
    const std::string goneToo = std::to_string(*endedToo);
    constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;
    struct Left {
        std::string name;
        DWORD attributes;
        bool kept;
    };
    const std::vector<Left> left = {
        {"~quillet-" + gone + "-0123456789abcdef.tmp", kMarks, false},
        {"~quillet-" + gone + "-0123456789abcde.tmp", FILE_ATTRIBUTE_HIDDEN, false},
        {"~quillet-" + running + "-0123456789abcdef.tmp", kMarks, true},  // its maker runs
        {"~quillet-" + gone + "-0123456789abcdee.tmp", FILE_ATTRIBUTE_NORMAL, true},  // shown
        {"~quillet-" + goneToo + "-0123456789abcdef.old", kMarks, false},  // a replaced output
        {"~quillet-" + goneToo + "-0123456789abcdee.old", FILE_ATTRIBUTE_NORMAL, true},  // told
        {"~quillet-" + running + "-0123456789abcdef.old", FILE_ATTRIBUTE_HIDDEN, true},
        {"~quillet-" + gone + "-x.tmp", kMarks, true},  // not of this name
    };
    test::writeFile(full("JOB.TXT"), kJob);
    test::writeFile(full("out.csv"), kOld);
    std::set<std::string> after = {"JOB.TXT", "out.csv"};
    for (const Left& file : left) {
        test::writeFile(full(file.name), "rows");
        ASSERT_TRUE(::SetFileAttributesW(wideOf(full(file.name)).c_str(), file.attributes));
        if (file.kept) {
            after.insert(file.name +
                         ((file.attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? " (hidden)" : ""));
        }
    }
    EXPECT_EQ(run(), done);
    EXPECT_EQ(entriesOf(root), after);
    entriesOf(root, true);
}

// An old output that an ended run left goes only once its replace is seen to have finished: one
// that ended between ReplaceFileW's two moves left the output's name empty, the old output the
// only copy, and its new rows beside it.
struct SweepCase {
    const char* name;
    bool outputThere;  // the output's name holds a file as the next run comes
    bool newRows;      // the ended run's new rows are beside it
    bool kept;
    DWORD oldMarks = FILE_ATTRIBUTE_HIDDEN;  // the old output's, which it keeps as it is moved
};

class OldOutputSweepTest : public WindowsOutputTest,
                           public testing::WithParamInterface<SweepCase> {};

TEST_P(OldOutputSweepTest, TakesAnOldOutputOnlyOnceItsReplaceFinished) {
    const SweepCase& sweep = GetParam();
    const auto ended = endedProcess();
    ASSERT_TRUE(ended.has_value());
    const std::string maker = "~quillet-" + std::to_string(*ended);
    const std::string old = maker + "-0123456789abcdef.old";
    const std::string rows = maker + "-fedcba9876543210.tmp";
    test::writeFile(full(old), kOld);
    ASSERT_TRUE(::SetFileAttributesW(wideOf(full(old)).c_str(), sweep.oldMarks));
    std::set<std::string> left = {
        old + ((sweep.oldMarks & FILE_ATTRIBUTE_HIDDEN) != 0 ? " (hidden)" : "")};
    if (sweep.newRows) {
        test::writeFile(full(rows), kRow);
        ASSERT_TRUE(::SetFileAttributesW(wideOf(full(rows)).c_str(),
                                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY));
        left.insert(rows + " (hidden)");
    }
    if (sweep.outputThere) {
        test::writeFile(full("out.csv"), "rows of its own\r\n");
    }
    test::writeFile(full("JOB.TXT"), kJob);
    EXPECT_EQ(run(), done);
    std::set<std::string> after = {"JOB.TXT", "out.csv"};
    if (sweep.kept) {
        after.insert(left.begin(), left.end());
        EXPECT_EQ(test::readFile(full(old)), kOld);
    }
    EXPECT_EQ(entriesOf(root), after);
    EXPECT_EQ(test::readFile(full("out.csv")), kRow);
    entriesOf(root, true);
}

INSTANTIATE_TEST_SUITE_P(
    Sweeps, OldOutputSweepTest,
    testing::Values(SweepCase{"BesideAMissingOutput", false, false, true},
                    SweepCase{"BesideAPresentOutput", true, false, false},
                    SweepCase{"WithItsNewRowsBesideAPresentOutput", true, true, true},
                    SweepCase{"ShownWithItsNewRows", false, true, true, FILE_ATTRIBUTE_ARCHIVE}),
    [](const auto& info) { return std::string(info.param.name); });

// The old output replaced while another program holds it, sharing deleting (as Explorer's
// preview or a text editor may): its name stays until the holder lets go, hidden meanwhile.
TEST_F(WindowsOutputTest, AnOldOutputStillHeldIsHiddenUntilItGoes) {
    test::writeFile(full("JOB.TXT"), kJob);
    test::writeFile(full("out.csv"), kOld);
    const HANDLE holder = ::CreateFileW(wideOf(full("out.csv")).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(run(), done);
    for (const std::string& entry : entriesOf(root)) {
        EXPECT_TRUE(!entry.starts_with("~quillet-") || entry.ends_with(" (hidden)")) << entry;
    }
    ::CloseHandle(holder);
    EXPECT_EQ(test::readFile(full("out.csv")), kRow);
    EXPECT_EQ(run("other.csv"), done);
    EXPECT_EQ(entriesOf(root), (std::set<std::string>{"JOB.TXT", "other.csv", "out.csv"}));
}

// A hidden output whose replace failed after the system had moved it aside: the message names
// it, so it is shown, and the next run in the folder leaves it.
TEST_F(WindowsOutputTest, AHiddenOldOutputLeftAsideIsShownAndKept) {
    test::writeFile(full("JOB.TXT"), kJob);
    test::writeFile(full("out.csv"), kOld);
    ASSERT_TRUE(::SetFileAttributesW(wideOf(full("out.csv")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    // The old output moved aside, then something took its name: the replace fails there.
    struct MovedAsideAndTaken : OutputFile::Steps {
        BOOL replace(const wchar_t* replaced, const wchar_t*, const wchar_t* old) override {
            backup = old;
            EXPECT_TRUE(::MoveFileW(replaced, old));
            ::CreateDirectoryW(replaced, nullptr);
            ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
            return FALSE;
        }
        std::wstring backup;
    } steps;
    OutputFile output = OutputFile::open(full("out.csv"), steps);
    const auto wrote = file_io::writeSome(output.handle(), kRow.data(), kRow.size());
    ASSERT_TRUE(wrote && *wrote == kRow.size());
    EXPECT_THROW(output.commit(kRow.size()), Failure);
    const std::wstring& backup = steps.backup;
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(::GetFileAttributesW(backup.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(run("other.csv"), done);
    EXPECT_EQ(test::readFile(utf8Of(backup)), kOld);
    entriesOf(root, true);
}

// Between the open and the commit another file took the output's name: nothing is replaced.
TEST_F(WindowsOutputTest, AnOutputWhoseNameNowLeadsElsewhereIsLeftAlone) {
    test::writeFile(full("out.csv"), kOld);
    OutputFile output = OutputFile::open(full("out.csv"));
    ASSERT_EQ(output.way(), OutputFile::Way::Replacing);
    ASSERT_TRUE(::MoveFileW(wideOf(full("out.csv")).c_str(), wideOf(full("moved.csv")).c_str()));
    test::writeFile(full("out.csv"), "another file");
    try {
        output.commit(0);
        ADD_FAILURE() << "the commit went through";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.description(), "Cannot write output file " + full("out.csv") +
                                             ": its name no longer leads to the file the run found "
                                             "there; both were left as they were");
    }
    output.abandon();
    EXPECT_EQ(test::readFile(full("out.csv")), "another file");
    EXPECT_EQ(test::readFile(full("moved.csv")), kOld);
    EXPECT_EQ(entriesOf(root), (std::set<std::string>{"moved.csv", "out.csv"}));
}

// Each failure ReplaceFileW documents, in the state it leaves the files, through the seam.
struct ReplaceCase {
    const char* name;
    DWORD error;
    int failures;  // before the real ReplaceFileW is called; -1: every time
    // What the failure had done first: the old output moved to the backup name, something else
    // put at the output's name.
    bool movesTheOld;
    bool takesTheName;
    bool replaced;  // the run ends with the new rows in the output's place
};

// Fails the replace as the case says, then, if it says so, leaves it to the system.
struct FailingReplace : OutputFile::Steps {
    explicit FailingReplace(const ReplaceCase& failing) : the(failing) {}
    BOOL replace(const wchar_t* replaced, const wchar_t* with, const wchar_t* old) override {
        replacement = with;
        backup = old;
        if (the.failures >= 0 && calls++ >= the.failures) {
            return OutputFile::Steps::replace(replaced, with, old);
        }
        calls += the.failures < 0 ? 1 : 0;
        if (the.movesTheOld && ::GetFileAttributesW(replaced) != INVALID_FILE_ATTRIBUTES) {
            EXPECT_TRUE(::MoveFileW(replaced, old));
        }
        if (the.takesTheName) {
            ::CreateDirectoryW(replaced, nullptr);
        }
        ::SetLastError(the.error);
        return FALSE;
    }
    const ReplaceCase& the;
    int calls = 0;
    std::wstring replacement;
    std::wstring backup;
};

class ReplaceFailureTest : public WindowsOutputTest,
                           public testing::WithParamInterface<ReplaceCase> {
protected:
    // JOB.TXT's row written to out.csv through `steps`, as a run writes it; what the user saw.
    std::vector<Message> runWith(OutputFile::Steps& steps) {
        try {
            OutputFile output = OutputFile::open(full("out.csv"), steps);
            const auto wrote = file_io::writeSome(output.handle(), kRow.data(), kRow.size());
            EXPECT_TRUE(wrote && *wrote == kRow.size());
            output.commit(kRow.size());
            return done;
        } catch (const Failure& failure) {
            return {messages::failureReport(failure)};
        }
    }
};

TEST_P(ReplaceFailureTest, EndsWithTheRowsInPlaceOrBothFilesWhereTheMessageSays) {
    const ReplaceCase& the = GetParam();
    test::writeFile(full("JOB.TXT"), kJob);
    test::writeFile(full("out.csv"), kOld);
    FailingReplace steps(the);
    const auto shown = runWith(steps);
    const int calls = steps.calls;
    const std::wstring& replacement = steps.replacement;
    const std::wstring& backup = steps.backup;
    if (the.failures < 0) {
        EXPECT_GT(calls, the.movesTheOld ? 0 : 1) << "tried again";
    }
    if (the.replaced) {
        EXPECT_EQ(shown, done);
        EXPECT_EQ(test::readFile(full("out.csv")), kRow);
        EXPECT_EQ(::GetFileAttributesW(wideOf(full("out.csv")).c_str()) & FILE_ATTRIBUTE_HIDDEN,
                  0u);
        EXPECT_EQ(entriesOf(root), (std::set<std::string>{"JOB.TXT", "out.csv"}));
        return;
    }
    std::string text = "Cannot write output file " + full("out.csv") +
                       ": the new rows could not take its place: " + systemTextOf(the.error) +
                       " (system error " + std::to_string(the.error) + ")";
    if (!the.movesTheOld) {
        EXPECT_EQ(shown,
                  std::vector{messages::failureReport(Failure(failure_number::kDeviceIo, text))});
        EXPECT_EQ(test::readFile(full("out.csv")), kOld);
        EXPECT_EQ(entriesOf(root), (std::set<std::string>{"JOB.TXT", "out.csv"}));
        return;
    }
    // Neither file is at the output's name: both kept, shown, and told.
    text += "; the new rows are in " + utf8Of(replacement) + ", the old file is " + utf8Of(backup);
    EXPECT_EQ(shown,
              std::vector{messages::failureReport(Failure(failure_number::kDeviceIo, text))});
    EXPECT_EQ(test::readFile(utf8Of(replacement)), kRow);
    EXPECT_EQ(test::readFile(utf8Of(backup)), kOld);
    EXPECT_EQ(::GetFileAttributesW(replacement.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entriesOf(root).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ReplaceFailureTest,
    testing::Values(
        // Held for a moment by an antivirus, the indexer, a cloud folder: tried again.
        ReplaceCase{"SharingViolationForAMoment", ERROR_SHARING_VIOLATION, 3, false, false, true},
        ReplaceCase{"AccessDeniedForAMoment", ERROR_ACCESS_DENIED, 3, false, false, true},
        ReplaceCase{"OldNotRemovedForAMoment", ERROR_UNABLE_TO_REMOVE_REPLACED, 3, false, false,
                    true},
        // Held for good: after about a second, the old output stays and the new file goes.
        ReplaceCase{"SharingViolationForGood", ERROR_SHARING_VIOLATION, -1, false, false, false},
        ReplaceCase{"OldNeverRemoved", ERROR_UNABLE_TO_REMOVE_REPLACED, -1, false, false, false},
        // 1176: with a backup name both files keep their names, as after 1175; without one the
        // old is gone and the new keeps its name: then it is moved in, never deleted.
        ReplaceCase{"NewNotMovedBothKept", ERROR_UNABLE_TO_MOVE_REPLACEMENT, -1, false, false,
                    false},
        ReplaceCase{"NewNotMovedOldGone", ERROR_UNABLE_TO_MOVE_REPLACEMENT, -1, true, false, true},
        // 1177: the old under the backup name, the new under its own: moved in.
        ReplaceCase{"NewNotMovedOldAside", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, -1, true, false,
                    true},
        // ... unless something else took the output's name meanwhile: both kept and told.
        ReplaceCase{"NewNotMovedNameTaken", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, -1, true, true,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
