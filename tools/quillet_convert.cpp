// quillet-convert: the window's run for scripts and cron. The files come as paths, the answer to a
// wrong first line as an option, every message as plain lines on standard error, and how the run
// ended as the exit status.

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "generation/output_run.h"
#include "system/file_io.h"
#include "system/signal_cleanup.h"
#include "text_files/text_files.h"
#include "version.h"

namespace {

constexpr const char* kProgram = "quillet-convert";

// One status for each way a run ends; scripts test them, so they never change.
namespace exit_status {
constexpr int kCompleted = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
constexpr int kSkipped = 3;
constexpr int kStopped = 4;
constexpr int kMissingInput = 5;
}  // namespace exit_status

constexpr const char* kHelp = R"(Usage: quillet-convert [OPTION]... -o OUTPUT FILE...
Convert Tormelo job statistics files into one comma delimited file, without a
window: the run of Quillet's Generate Output File, for scripts and cron. Each
FILE, in the order given, becomes one row of OUTPUT: the file's name, then a
comma and the value of every line. A FILE whose first line does not start with
'Time of report=' stops the run, unless --skip-invalid is given.

  -o, --output=OUTPUT  write the rows to OUTPUT, which they replace as a whole
      --skip-invalid   skip a FILE whose first line is not a report line and
                         go on with the next
      --help           display this help and exit
      --version        output version information and exit

The FILEs are given in one folder (a shell pattern such as stats/*.txt works).
Every message goes to standard error, one a line. At most 32767 FILEs, each of
fewer than 32767 lines. Values are written as they are, never quoted.

Exit status:
  0  completed: every FILE converted
  1  a failure: OUTPUT could not be written, a FILE could not be read, a limit
     was passed, or OUTPUT is one of the FILEs
  2  a usage error
  3  completed, with FILEs skipped (--skip-invalid)
  4  stopped at a FILE whose first line is not a report line
  5  a FILE does not exist

Home page: <https://quillet.org/>
)";

constexpr const char* kVersionNotice = R"(
License MIT: <https://opensource.org/license/mit>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

// The message lines, written as the run goes. Standard error that cannot be written has nowhere
// to be told of; the status still tells how the run ended.
class PrintedMessages : public MessageService {
public:
    explicit PrintedMessages(Answer answer) : answer_(answer) {}

    Answer ShowMessage(const Message& message) override {
        const bool question = message.buttons == Buttons::YesNo;
        std::string text = message.text;
        if (question) {
            text += answer_ == Answer::Yes ? " Yes" : " No";
        }
        print(text);
        return question ? answer_ : Answer::Ok;
    }

private:
    // Each line of the text as a line of its own, as a person or a log reads it.
    static void print(const std::string& text) {
        std::string lines;
        std::string_view rest = text;
        for (auto end = rest.find("\r\n");; end = rest.find("\r\n")) {
            lines.append(kProgram).append(": ").append(rest.substr(0, end)).append("\n");
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 2);
        }
        (void)std::fwrite(lines.data(), 1, lines.size(), stderr);
    }

    Answer answer_;
};

struct Options {
    std::optional<std::string> output;
    Answer answer = Answer::No;
    std::vector<std::string> files;
};

int usageError(const std::string& why) {
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    }
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return exit_status::kUsage;
}

// 0 once the text is on standard output, 1 with the reason on standard error when it is not.
int printed(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram,
                     std::strerror(errno != 0 ? errno : EIO));
        return exit_status::kFailure;
    }
    return exit_status::kCompleted;
}

// The options as getopt reads them, GNU's way: anywhere among the files, long ones abbreviated.
// A status when the program is done (--help, --version, a mistake).
std::optional<int> parse(int argc, char** argv, Options& options) {
    enum : int { SkipInvalid = 256, HelpOption, VersionOption };
    const std::vector<option> longOptions{{"output", required_argument, nullptr, 'o'},
                                          {"skip-invalid", no_argument, nullptr, SkipInvalid},
                                          {"help", no_argument, nullptr, HelpOption},
                                          {"version", no_argument, nullptr, VersionOption},
                                          {nullptr, 0, nullptr, 0}};
    for (;;) {
        const int chosen = ::getopt_long(argc, argv, "o:", longOptions.data(), nullptr);
        if (chosen == -1) {
            break;
        }
        switch (chosen) {
            case 'o':
                options.output = optarg;
                break;
            case SkipInvalid:
                options.answer = Answer::Yes;
                break;
            case HelpOption:
                return printed(kHelp);
            case VersionOption:
                return printed(std::string(kProgram) + " (Quillet) " + kVersion + "\n" +
                               kCopyright + kVersionNotice);
            default:
                return usageError({});  // getopt has told what was wrong
        }
    }
    options.files.assign(argv + optind, argv + argc);
    if (!options.output) {
        return usageError("no output given: -o OUTPUT");
    }
    if (options.files.empty()) {
        return usageError("no statistics file given");
    }
    return std::nullopt;
}

// The run takes one folder and the names in it, as the window gives them: a row is named by its
// file's name alone, so files from two folders could give one name two meanings.
std::optional<std::string> oneFolder(const std::vector<std::string>& files) {
    const std::string folder = folderOf(files.front());
    const auto other = std::find_if(files.begin(), files.end(), [&](const std::string& file) {
        return folderOf(file) != folder;
    });
    if (other == files.end()) {
        return std::nullopt;
    }
    return "the files are not all in one folder: " + *other + " is not in " +
           (folder.empty() ? std::string("the current folder") : folder) +
           "; convert each folder's files in a run of its own";
}

int statusOf(const RunOutcome& outcome) {
    switch (outcome.end) {
        case RunOutcome::End::Completed:
            return exit_status::kCompleted;
        case RunOutcome::End::Skipped:
            return exit_status::kSkipped;
        case RunOutcome::End::Stopped:
            return exit_status::kStopped;
        case RunOutcome::End::NoInputFiles:
        case RunOutcome::End::NoOutputFile:
            return exit_status::kUsage;
        case RunOutcome::End::InputMissing:
            return exit_status::kMissingInput;
        case RunOutcome::End::Failed:
        case RunOutcome::End::OutputIsInput:
            break;
    }
    return exit_status::kFailure;
}

// A descriptor 0, 1 or 2 closed at start would be the output's: it would get the message lines.
// Taken by a read-only placeholder, a print to it fails as it should.
void keepStandardDescriptorsTaken() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            ::open("/dev/null", O_RDONLY);  // takes the lowest free descriptor, this one
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    keepStandardDescriptorsTaken();
    ignoreWriteSignals();
    signal_cleanup::install();
    if (argc < 1) {
        return usageError("started without even its own name");
    }
    // getopt names the program by argv[0]; every other line says quillet-convert.
    static char name[] = "quillet-convert";
    argv[0] = name;
    Options options;
    if (const auto done = parse(argc, argv, options)) {
        return *done;
    }
    if (const auto why = oneFolder(options.files)) {
        return usageError(*why);
    }
    const std::string folder = folderOf(options.files.front());
    std::vector<std::string> names(options.files.size());
    std::transform(options.files.begin(), options.files.end(), names.begin(), nameOf);
    PrintedMessages messages(options.answer);
    NoProgress unwatched;
    return statusOf(
        GenerateOutput(names, folder, *options.output, FileSystemObject(), messages, unwatched));
}
