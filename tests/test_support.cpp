#include "test_support.h"

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace test {

TempDir::TempDir() {
    std::random_device seed;
    for (;;) {
        path_ = fs::temp_directory_path() / ("quillet-test-" + std::to_string(seed()));
        if (fs::create_directory(path_)) {
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::string TempDir::folder() const {
    return path_.string() + "/";
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ASSERT_TRUE(out) << "cannot write the fixture " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

ScriptedMessages::~ScriptedMessages() {
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted answers were never asked for";
}

Answer ScriptedMessages::ShowMessage(const Message& message) {
    shown.push_back(message);
    if (message.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << message.text;
        return Answer::No;
    }
    const Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::vector<std::string>> ScriptedDialog::choose(const Request& request) {
    shown.push_back({request.kind == Kind::Open, request.flags, request.filter, MaxFileSize});
    if (choices.empty()) {
        ADD_FAILURE() << "a dialog opened that the test did not expect";
        return std::nullopt;
    }
    auto choice = choices.front();
    choices.pop_front();
    return choice;
}

KeepCurrentDirectory::KeepCurrentDirectory() : saved_(std::filesystem::current_path().string()) {}

KeepCurrentDirectory::~KeepCurrentDirectory() {
    std::filesystem::current_path(saved_);
}

int openDescriptorCount() {
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return error ? -1 : count;
}

}  // namespace test
