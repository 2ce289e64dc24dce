// Runs the generation headless on real files and prints every message it shows, one a line:
// title, buttons, icon and text, TAB-separated, the text escaped so that a line stays a line.

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "generation/output_run.h"

namespace {

constexpr const char* kUsage =
    "usage: run_generation [--answer yes|no] --folder FOLDER --output OUTPUT "
    "(NAME... | --names-from FILE)\n";

// Prints each message as one line. A YesNo question gets the answer from the command line; any
// other message gets Ok.
class PrintingService : public MessageService {
public:
    explicit PrintingService(Answer answer) : answer_(answer) {}

    Answer ShowMessage(const Message& message) override {
        std::string line = message.title;
        line += message.buttons == Buttons::YesNo ? "\tYesNo" : "\tOK";
        line += message.icon == Icon::Critical ? "\tcritical\t" : "\tnone\t";
        // Backslash is doubled, and CR and LF become \r and \n. So a literal backslash followed by
        // n in the text prints as \\n, apart from a line break.
        for (const char c : message.text) {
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
                default:
                    line += c;
            }
        }
        line += '\n';
        // Flushed after each message, so every line is out before the run goes on.
        std::cout << line << std::flush;
        return message.buttons == Buttons::YesNo ? answer_ : Answer::Ok;
    }

private:
    Answer answer_;
};

int usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Answer answer = Answer::Yes;
    std::string folder;
    std::string output;
    std::string namesFrom;
    bool haveFolder = false;
    bool haveOutput = false;
    std::vector<std::string> names;
    // A value flag given last has no value; it falls to the "--" branch and gives the usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--answer" && hasValue) {
            const std::string value = argv[++i];
            if (value != "yes" && value != "no") {
                return usage();
            }
            answer = value == "yes" ? Answer::Yes : Answer::No;
        } else if (arg == "--folder" && hasValue) {
            folder = argv[++i];
            haveFolder = true;
        } else if (arg == "--output" && hasValue) {
            output = argv[++i];
            haveOutput = true;
        } else if (arg == "--names-from" && hasValue) {
            namesFrom = argv[++i];
        } else if (arg.starts_with("--")) {
            return usage();
        } else {
            names.push_back(arg);
        }
    }
    // Folder and output are required, and exactly one source of names: both a names file and
    // names, or neither, is a usage error.
    if (!haveFolder || !haveOutput || (namesFrom.empty() == names.empty())) {
        return usage();
    }
    if (!namesFrom.empty()) {
        std::ifstream list(namesFrom, std::ios::binary);
        if (!list) {
            std::cerr << "run_generation: cannot read " << namesFrom << '\n';
            return 2;
        }
        // One name a line, taken as it stands.
        for (std::string name; std::getline(list, name);) {
            names.push_back(name);
        }
    }
    PrintingService service(answer);
    // The exit status is 0 whatever the messages say; the outcome is only in the printed lines.
    GenerateOutput(names, folder, output, FileSystemObject(), service);
    return 0;
}
