/*
 * Helpers shared by the tests: a temporary folder removed afterwards, binary file reading and
 * writing, platform-specific FIFO and link creation, a scripted message service, progress sink and
 * file dialog, and a guard that restores the current directory. The scripted classes record what
 * they are asked and hand out queued answers in order, failing the test when a question comes with
 * none queued. Paths travel as the core's bytes and go through nativePath before reaching the file
 * system.
 */
#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text_files/text_files.h"

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir() {
    std::random_device seed;
    // Loops until create_directory reports a new folder: it returns false when the random name
    // already exists, so a clash just draws another number.
    for (;;) {
        path_ = fs::temp_directory_path() / ("quillet-test-" + std::to_string(seed()));
        if (fs::create_directory(path_)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added back first so remove_all can enter folders a test locked; errors
    // go into ignored rather than being thrown from the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempDir::folder() const {
    return bytesOf(path_) + "/";
}

std::string TempDir::file(const std::string& name) const {
    return bytesOf(path_ / nativePath(name));
}

std::string bytesOf(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
#else
    return path.string();
#endif
}

bool makeFifo(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

bool makeSymlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    constexpr DWORD kUnprivileged = 0x2;  // where developer mode allows it
    return ::CreateSymbolicLinkW(nativePath(link).c_str(), nativePath(target).c_str(),
                                 kUnprivileged) != 0;
#else
    return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(nativePath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so a failure while flushing the bytes also fails the test.
    ASSERT_TRUE(out) << "cannot write the fixture " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(nativePath(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ScriptedMessages::~ScriptedMessages() {
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answers were never asked for";
}

Answer ScriptedMessages::ShowMessage(const Message& message) {
    if (watch) {
        watch(message);
    }
    shown.push_back(message);
    // Ok-only messages ask nothing, so they use up no scripted answer.
    if (message.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    // With no answer left the test fails, and No is returned so the code under test can go on.
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << message.text;
        return Answer::No;
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

bool RecordingProgress::report(int done, int total, const std::string& path) {
    told.push_back({done, total, path});
    // The run goes on while this report is not number stopAt (told.size() after push_back,
    // counting from 1) and act, if set, returns true; with stopAt 0 no report matches.
    return static_cast<int>(told.size()) != stopAt && (!act || act(done));
}

void RecordingProgress::runEnded() {
    if (ended) {
        ended();
    }
}

std::optional<std::vector<std::string>> ScriptedDialog::choose(const Request& request) {
    shown.push_back(
        {request.kind == Kind::Open, Flags, request.filter, maxFileSize, request.flags});
    if (choices.empty()) {
        ADD_FAILURE() << "a dialog opened that the test did not expect";
        return std::nullopt;
    }
    auto choice = choices.front();
    choices.pop_front();
    return choice;
}

KeepCurrentDirectory::KeepCurrentDirectory() : saved_(std::filesystem::current_path()) {}

KeepCurrentDirectory::~KeepCurrentDirectory() {
    std::filesystem::current_path(saved_);
}

int openDescriptorCount() {
#ifdef _WIN32
    // The file rooms hold the system's handles, not the C library's descriptors.
    DWORD count = 0;
    return ::GetProcessHandleCount(::GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
#else
    std::error_code error;
    int count = 0;
    // Counts the entries of /proc/self/fd; any error, such as a missing /proc, gives -1.
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
#endif
}

}  // namespace test

void PrintTo(const Message& message, std::ostream* out) {
    *out << '{' << testing::PrintToString(message.text) << ", "
         << (message.buttons == Buttons::YesNo ? "YesNo" : "Ok") << ", "
         << (message.icon == Icon::Critical ? "Critical" : "None") << ", "
         << testing::PrintToString(message.title) << '}';
}

void PrintTo(const RunOutcome& outcome, std::ostream* out) {
    *out << "{end " << static_cast<int>(outcome.end) << ", files " << outcome.files << ", path "
         << testing::PrintToString(outcome.path) << ", failure " << outcome.failureNumber << ' '
         << testing::PrintToString(outcome.failureText) << '}';
}
