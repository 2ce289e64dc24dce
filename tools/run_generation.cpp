// Runs the generation headless on real files and prints every message it shows, one a line:
// title, buttons, icon and text, TAB-separated, the text escaped so that a line stays a line.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "generation/output_run.h"
#include "run_generation_system.h"
#include "system/process_end.h"
#include "text_files/text_files.h"

namespace fs = std::filesystem;

namespace {

// Exactly one of NAME arguments or --names-from must be given; parse checks this after reading
// every argument.
constexpr const char* kUsage =
    "usage: run_generation [--answer yes|no] [--progress] --folder FOLDER --output OUTPUT "
    "[--] (NAME... | --names-from FILE)\n";

// The backslash is doubled so the escape can be undone: a real line break becomes backslash-n,
// while a backslash followed by n becomes two backslashes then n. TAB is escaped too, so the text
// never adds a field to the TAB-separated line.
std::string escaped(const std::string& text) {
    std::string line;
    for (const char c : text) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\t':
                line += "\\t";
                break;
            default:
                line += c;
        }
    }
    return line;
}

// Answers every YesNo question with the one answer given on the command line, and every other
// message with Ok.
class PrintingService : public MessageService {
public:
    explicit PrintingService(Answer answer) : answer_(answer) {}

    Answer ShowMessage(const Message& message) override {
        std::string line = message.title;
        line += message.buttons == Buttons::YesNo ? "\tYesNo" : "\tOK";
        line += message.icon == Icon::Critical ? "\tcritical\t" : "\tnone\t";
        line += escaped(message.text);
        line += '\n';
        // Only the first failure is kept, with EIO when errno gives no reason. After it nothing
        // more is written, but questions are still answered, so the run goes on to its end.
        if (writeError_ == 0 && (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() ||
                                 std::fflush(stdout) != 0)) {
            writeError_ = errno != 0 ? errno : EIO;
        }
        return message.buttons == Buttons::YesNo ? answer_ : Answer::Ok;
    }
    /// The reason the first message could not be printed, or 0.
    int writeError() const { return writeError_; }

private:
    Answer answer_;
    int writeError_ = 0;
};

// One line a file on standard error: "progress", files done, files in all, the next path.
class PrintingProgress : public ProgressSink {
public:
    // Always returns true. The path is escaped like message text so a name holding a TAB or line
    // break cannot break the line's fields.
    bool report(int done, int total, const std::string& path) override {
        std::cerr << "progress\t" << done << '\t' << total << '\t' << escaped(path) << '\n';
        return true;
    }
};

// Status 2 marks a usage error, whether or not a reason is printed.
int usage(const std::string& why = {}) {
    if (!why.empty()) {
        std::cerr << "run_generation: " << why << '\n';
    }
    std::cerr << kUsage;
    return 2;
}

// The names, one a line; a CR before the LF goes with the line end.
bool readNames(const std::string& file, std::vector<std::string>& names) {
    // Opened in binary mode so that "a.txt\r\n" reads as "a.txt\r" and loses its CR below. An
    // empty line still adds an empty name.
    std::ifstream list(nativePath(file), std::ios::binary);
    for (std::string name; std::getline(list, name);) {
        if (name.ends_with('\r')) {
            name.pop_back();
        }
        names.push_back(std::move(name));
    }
    // True only when reading stopped at end of file; a list that could not be opened, or a read
    // error, gives false.
    return list.eof();
}

struct Options {
    Answer answer = Answer::Yes;
    std::optional<std::string> folder;
    std::optional<std::string> output;
    std::string namesFrom;
    bool printProgress = false;
    std::vector<std::string> names;
};

// The options as given, or nothing on a usage error.
std::optional<Options> parse(const std::vector<std::string>& args) {
    Options options;
    bool optionsEnd = false;
    // Index 0 is the program's name and is skipped.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Anything not starting with "--" is a name, including "-x" or a lone "-", and after "--"
        // every argument is a name.
        if (optionsEnd || !arg.starts_with("--")) {
            options.names.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--progress") {
            options.printProgress = true;
        } else if (arg == "--answer" && hasValue && (args[i + 1] == "yes" || args[i + 1] == "no")) {
            options.answer = args[++i] == "yes" ? Answer::Yes : Answer::No;
        } else if (arg == "--folder" && hasValue) {
            options.folder = args[++i];
        } else if (arg == "--output" && hasValue) {
            options.output = args[++i];
        } else if (arg == "--names-from" && hasValue) {
            options.namesFrom = args[++i];
        } else {
            return std::nullopt;
        }
    }
    // An empty --names-from value counts as not given, so "--names-from ''" with no names is
    // refused.
    if (!options.folder || !options.output || options.namesFrom.empty() == options.names.empty()) {
        return std::nullopt;
    }
    return options;
}

// Fills the names from the names list; why not, or nothing.
std::optional<std::string> readNamesList(Options& options) {
    // A FIFO or a device would block or never end.
    std::error_code error;
    // The error_code forms report failure through false instead of throwing, so a missing list is
    // simply not a regular file.
    if (!fs::is_regular_file(nativePath(options.namesFrom), error)) {
        return options.namesFrom + " is not a regular file";
    }
    // A missing output makes equivalent give false with an error, so the run goes on to make it.
    if (fs::equivalent(nativePath(options.namesFrom), nativePath(*options.output), error)) {
        return "the output " + *options.output + " is the names list";
    }
    // The names list holds nothing before this, since parse refuses names given alongside
    // --names-from.
    if (!readNames(options.namesFrom, options.names)) {
        return "cannot read " + options.namesFrom;
    }
    return std::nullopt;
}

int run(int argc, char** argv) {
    prepareProcess();
    auto options = parse(argumentsOf(argc, argv));
    if (!options) {
        return usage();
    }
    if (!options->namesFrom.empty()) {
        if (const auto why = readNamesList(*options)) {
            return usage(*why);
        }
    }
    PrintingService service(options->answer);
    PrintingProgress printing;
    NoProgress silent;
    // The run's outcome is dropped: what it did shows only in the printed messages, and the status
    // is 1 only when standard output failed.
    GenerateOutput(options->names, *options->folder, *options->output, FileSystemObject(), service,
                   options->printProgress ? static_cast<ProgressSink&>(printing) : silent);
    if (service.writeError() != 0) {
        std::cerr << "run_generation: cannot write to standard output: "
                  << std::strerror(service.writeError()) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return process_end::runApart(argc, argv, run, "run_generation");
}
