// Arbitrary bytes as statistics files, through the real run: its output and its summary must be
// what a plain model of the rules says. A form feed parts one file from the next, so that runs of
// several files go through the workers that read files ahead of their turn.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "generation/output_run.h"
#include "text_files/read_ahead.h"

namespace {

// The rules, written as plainly as they are said: lines end at CR LF, LF or a lone CR; a value
// is all after the first "=", or the whole line, less trailing spaces.
std::vector<std::string> modelLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
            lines.push_back(line);
            line.clear();
        } else {
            line += bytes[i];
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string modelValue(const std::string& line) {
    const auto equals = line.find('=');
    std::string value = equals == std::string::npos ? line : line.substr(equals + 1);
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    return value;
}

struct Expected {
    std::string output;
    std::string summary;
};

Expected model(const std::vector<std::string>& names, const std::vector<std::string>& files) {
    Expected expected;
    std::size_t skipped = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto lines = modelLines(files[i]);
        if (!lines.empty() && lines[0].compare(0, 15, "Time of report=") != 0) {
            ++skipped;  // answered Yes
            continue;
        }
        expected.output += names[i];
        for (const auto& line : lines) {
            expected.output += ',' + modelValue(line);
        }
        expected.output += "\r\n";
    }
    expected.summary =
        skipped == 0
            ? "Import completed successfully, file(s) processed = " + std::to_string(files.size())
            : "Import completed, errors encountered in " + std::to_string(skipped) + " file(s)";
    return expected;
}

// The files the bytes stand for: parted at each form feed, at most kMostFiles of them.
constexpr std::size_t kMostFiles = 24;
std::vector<std::string> filesOf(const std::string& bytes) {
    std::vector<std::string> files(1);
    for (const char c : bytes) {
        if (c == '\f' && files.size() < kMostFiles) {
            files.emplace_back();
        } else {
            files.back() += c;
        }
    }
    return files;
}

class LastMessage : public MessageService {
public:
    Answer ShowMessage(const Message& message) override {
        last = message.text;
        return Answer::Yes;
    }
    std::string last;
};

std::string folder() {
    static const std::string made = [] {
        const char* top = std::getenv("TMPDIR");
        std::string name = std::string(top != nullptr ? top : "/tmp") + "/quillet-fuzz-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        return name + "/";
    }();
    return made;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto files = filesOf(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> names;
    for (const auto& bytes : files) {
        if (modelLines(bytes).size() >= 32767) {
            return -1;  // the line counter's limit, tested elsewhere
        }
        names.push_back("in" + std::to_string(names.size()) + ".txt");
        std::ofstream out(folder() + names.back(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::abort();
        }
    }
    LastMessage boxes;
    NoProgress progress;
    // The files were written a moment ago and stay as they are during the run: read ahead
    // without waiting for their times to settle.
    ReadAheadSettings ahead{ReadAheadSettings::kFilesAhead, ReadAheadSettings::Start::Now, {}};
    ahead.settled = std::chrono::milliseconds(0);
    // The workers make the rows of every file, or of those from the first file's size up (the
    // rest read whole ahead), or of the files in batches of two, by the input's length: each
    // against the model, byte for byte.
    ahead.rowsFrom = size % 3 == 0 || files.empty() ? 0 : files.front().size();
    if (size % 3 == 2) {
        ahead.start = ReadAheadSettings::Start::InBatches;
        ahead.rowsFrom = ReadAheadSettings::kRowsFrom;
        ahead.batchFiles = 2;
    }
    GenerateOutput(names, folder(), folder() + "out.csv", FileSystemObject(ahead), boxes, progress);
    // A worker still in a batch when the run ended frees what it holds as it returns: within this
    // input, for the leak check after it.
    ReadAhead::waitForWorkersLeftBehind();
    const Expected expected = model(names, files);
    const std::string output = readWhole(folder() + "out.csv");
    if (output != expected.output || boxes.last != expected.summary) {
        std::cerr << "output:   " << output.size() << " bytes\nexpected: " << expected.output.size()
                  << " bytes\nsummary:  " << boxes.last << "\nexpected: " << expected.summary
                  << '\n';
        std::abort();
    }
    return 0;
}
