// quillet-convert: the window's run for scripts and cron. The files come as paths, the answer to a
// wrong first line as an option, every message as plain lines on standard error, and how the run
// ended as the exit status.

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "file_list.h"
#include "file_pattern.h"
#include "generation/output_run.h"
#include "kept_output.h"
#include "messages/messages.h"
#include "one_folder.h"
#include "run_generation_system.h"
#include "standard_output.h"
#include "system/file_io.h"
#include "system/process_end.h"
#include "terminal_progress.h"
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
  or:  quillet-convert [OPTION]... -o OUTPUT --files-from=LIST [FILE]...
Convert Tormelo job statistics files into one comma delimited file, without a
window: the run of Quillet's Generate Output File, for scripts and cron. Each
FILE, in the order given, becomes one row of OUTPUT: the file's name, then a
comma and the value of every line. A FILE whose first line does not start with
'Time of report=' stops the run, unless --skip-invalid is given.

  -o, --output=OUTPUT  write the rows to OUTPUT, which they replace as a whole
                         once the run completes; - writes them to standard
                         output
      --files-from=LIST  take the FILEs named in LIST, one a line, at its
                         place among the FILE arguments; - reads standard input
      --null           the names in a LIST end with NUL, as find -print0
                         writes them
      --skip-invalid   skip a FILE whose first line is not a report line and
                         go on with the next
      --partial        when the run does not complete, let the rows so far
                         replace OUTPUT, as the window does
      --no-progress    no progress line on a terminal
      --help           display this help and exit
      --version        output version information and exit

The FILEs are given in one folder (a shell pattern such as stats/*.txt works).
Every message goes to standard error, one a line. At most 32767 FILEs, each of
fewer than 32767 lines. Values are written as they are, never quoted. A run
that does not complete leaves OUTPUT as it was, unless --partial is given.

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

    /// Called before each message, so that a progress line can make room for it.
    void beforeEach(std::function<void()> clear) { clear_ = std::move(clear); }

private:
    // Each line of the text as a line of its own, as a person or a log reads it.
    void print(const std::string& text) const {
        if (clear_) {
            clear_();
        }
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
    std::function<void()> clear_;
};

struct Options {
    std::optional<std::string> output;
    Answer answer = Answer::No;
    UnfinishedRun unfinished = UnfinishedRun::KeepOutput;
    bool progress = true;
    bool nulSeparated = false;
    // The FILE arguments and the lists, in the order given: a list's names come at its place.
    struct Source {
        bool list;
        std::string text;
    };
    std::vector<Source> sources;
    std::vector<std::string> files;
};

// With the output known, a log tells that the output is as it was: nothing was opened.
int usageError(const std::string& why, const std::optional<std::string>& output = std::nullopt) {
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, why.c_str());
    }
    if (output && *output != "-" && file_io::statusAt(*output)) {
        std::fprintf(stderr, "%s: nothing was written: %s was left as it was\n", kProgram,
                     output->c_str());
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

// The options as getopt reads them, GNU's way: anywhere among the files, long ones abbreviated,
// each FILE returned in its place (the leading '-') so that a list's names come where it was.
// A status when the program is done (--help, --version, a mistake).
std::optional<int> parse(int argc, char** argv, Options& options) {
    enum : int { SkipInvalid = 256, HelpOption, VersionOption, FilesFrom, Null, Partial, Quiet };
    const std::vector<option> longOptions{{"output", required_argument, nullptr, 'o'},
                                          {"files-from", required_argument, nullptr, FilesFrom},
                                          {"null", no_argument, nullptr, Null},
                                          {"skip-invalid", no_argument, nullptr, SkipInvalid},
                                          {"partial", no_argument, nullptr, Partial},
                                          {"no-progress", no_argument, nullptr, Quiet},
                                          {"help", no_argument, nullptr, HelpOption},
                                          {"version", no_argument, nullptr, VersionOption},
                                          {nullptr, 0, nullptr, 0}};
    for (;;) {
        const int chosen = ::getopt_long(argc, argv, "-o:", longOptions.data(), nullptr);
        if (chosen == -1) {
            break;
        }
        switch (chosen) {
            case 1:
                options.sources.push_back({false, optarg});
                break;
            case 'o':
                if (options.output) {
                    return usageError("more than one output given: -o OUTPUT once");
                }
                if (const auto why = StandardOutput::refusal(); why && optarg == std::string("-")) {
                    return usageError(*why);
                }
                options.output = optarg;
                break;
            case FilesFrom:
                options.sources.push_back({true, optarg});
                break;
            case Null:
                options.nulSeparated = true;
                break;
            case SkipInvalid:
                options.answer = Answer::Yes;
                break;
            case Partial:
                options.unfinished = UnfinishedRun::KeepRows;
                break;
            case Quiet:
                options.progress = false;
                break;
            case HelpOption:
                return printed(kHelp);
            case VersionOption:
                return printed(std::string(kProgram) + " (Quillet) " + kVersion + "\n" +
                               kCopyright + "\n" + kLicenceNotice);
            default:
                return usageError({});  // getopt has told what was wrong
        }
    }
    for (int rest = optind; rest < argc; ++rest) {  // after --
        options.sources.push_back({false, argv[rest]});
    }
    if (!options.output) {
        return usageError("no output given: -o OUTPUT");
    }
    return std::nullopt;
}

// A pattern that matched nothing, which no file can be named, ends the run before it starts with
// the message of a missing file.
int patternMissing(const std::string& pattern, const std::string& output) {
    PrintedMessages(Answer::No).ShowMessage(messages::inputFileMissing(pattern));
    if (output != "-") {
        std::fprintf(stderr, "%s: nothing was written: %s %s\n", kProgram, output.c_str(),
                     file_io::statusAt(output) ? "was left as it was" : "was not made");
    }
    return exit_status::kMissingInput;
}

// The FILE arguments and the lists' names, in the order given. A status when they are refused.
std::optional<int> gather(Options& options) {
    for (const Options::Source& source : options.sources) {
        if (!source.list) {
            const std::vector<std::string> files = filesOf(source.text);
            if (files.empty()) {
                return patternMissing(source.text, *options.output);
            }
            options.files.insert(options.files.end(), files.begin(), files.end());
        } else if (const auto why =
                       file_list::append(source.text, options.nulSeparated, options.files)) {
            return usageError(*why, options.output);
        }
    }
    if (options.files.empty()) {
        return usageError("no statistics file given", options.output);
    }
    return std::nullopt;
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

}  // namespace

// The run itself, its output kept, written to standard output or let go as the options say.
int convert(const Options& options) {
    const std::string folder = folderOf(options.files.front());
    std::vector<std::string> names(options.files.size());
    std::transform(options.files.begin(), options.files.end(), names.begin(), nameOf);
    std::string output = *options.output;
    StandardOutput standardOutput;
    std::optional<KeptOutput> kept;
    if (output == "-") {
        if (StandardOutput::isAnInput(folder, names)) {
            std::fprintf(stderr, "%s: standard output is one of the statistics files\n", kProgram);
            return exit_status::kFailure;
        }
        if (!standardOutput.start()) {
            std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgram,
                         std::strerror(errno));
            return exit_status::kFailure;
        }
        output = standardOutput.path();
    } else if (options.unfinished == UnfinishedRun::KeepOutput) {
        kept = KeptOutput::before(output);
        if (kept->refusal()) {
            std::fprintf(stderr, "%s: %s\n", kProgram, kept->refusal()->c_str());
            return exit_status::kFailure;
        }
    }
    PrintedMessages messages(options.answer);
    NoProgress unwatched;
    std::optional<TerminalProgress> watched;
    // Rows on the same terminal would come through the line.
    const bool rowsOnTerminal = *options.output == "-" && TerminalProgress::wanted(STDOUT_FILENO);
    if (options.progress && !rowsOnTerminal && TerminalProgress::wanted(STDERR_FILENO)) {
        watched.emplace(STDERR_FILENO);
        messages.beforeEach([&] { watched->clear(); });
    }
    const RunOutcome outcome = GenerateOutput(
        names, folder, output, FileSystemObject(), messages,
        watched ? static_cast<ProgressSink&>(*watched) : unwatched, options.unfinished);
    int status = statusOf(outcome);
    if (const auto failed = standardOutput.finish()) {
        std::fprintf(stderr, "%s: %s\n", kProgram, failed->c_str());
        status = exit_status::kFailure;
    }
    if (kept) {
        if (const auto told = kept->afterRun(outcome.completed())) {
            std::fprintf(stderr, "%s: %s\n", kProgram, told->c_str());
        }
    }
    return status;
}

namespace {

int run(int argc, char** argv) {
    prepareProcess();
    std::vector<std::string> arguments = argumentsOf(argc, argv);
    if (argc < 1 || arguments.empty()) {
        return usageError("started without even its own name");
    }
    // getopt names the program by argv[0]; every other line says quillet-convert.
    static char name[] = "quillet-convert";
    nameProgram(argv, name);
    arguments.front() = kProgram;
    std::vector<char*> pointers(arguments.size() + 1, nullptr);  // ended by a null, as argv is
    std::transform(arguments.begin(), arguments.end(), pointers.begin(),
                   [](std::string& argument) { return argument.data(); });
    Options options;
    if (const auto done = parse(static_cast<int>(arguments.size()), pointers.data(), options)) {
        return *done;
    }
    if (const auto done = gather(options)) {
        return *done;
    }
    if (const auto why = notOneFolder(options.files)) {
        return usageError(*why, options.output);
    }
    return convert(options);
}

}  // namespace

int main(int argc, char** argv) {
    return process_end::runApart(argc, argv, run, kProgram);
}
