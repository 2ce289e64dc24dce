// The generation run against its floor, the same files only opened, read whole and closed.
// Both run in one process over one corpus; the ratios of their medians close the output. Every
// run tells its bytes and lines a second and its time a line.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generation/output_run.h"

namespace fs = std::filesystem;

namespace {

// A folder of generated files and their totals. The folder ends in a separator, so a name appended
// to it is a path; bytes and lines are summed over every file, for the rates.
struct Corpus {
    std::string folder;
    std::vector<std::string> names;
    std::int64_t bytes = 0;
    std::int64_t lines = 0;
};

// A file in the statistics form. The first line starts "Time of report=" with minutes of 10 + seed
// % 50, so seed 3 gives 13 and seed 55 gives 15. Then come lines - 1 counter lines, all ending CR
// LF, for exactly lines lines.
std::string statisticsFile(int lines, int seed) {
    std::string text = "Time of report=12/15/2026 09:" + std::to_string(10 + seed % 50) + "\r\n";
    for (int i = 1; i < lines; ++i) {
        text += "Counter " + std::to_string(i) + "=" + std::to_string(seed * 7919 + i) +
                " pages ok  \r\n";
    }
    return text;
}

// Lines like users' files: short keys and values, some values empty, some lines without "=",
// trailing spaces and tabs; every other file ends its lines with LF alone.
std::string shortLinesFile(int lines, int seed) {
    // Seeded by the file's index, so the same build makes the same files on every run.
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    const auto pick = [&](int least, int most) {
        return std::uniform_int_distribution<int>(least, most)(random);
    };
    const auto word = [&](int length, std::string_view alphabet) {
        std::string made;
        for (int i = 0; i < length; ++i) {
            made += alphabet[static_cast<std::size_t>(pick(0, int(alphabet.size()) - 1))];
        }
        return made;
    };
    const std::string end = seed % 2 == 0 ? "\r\n" : "\n";
    std::string text = "Time of report=12/15/2026 09:" + std::to_string(10 + seed % 50) + end;
    for (int i = 1; i < lines; ++i) {
        text += word(pick(4, 16), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _");
        // One key in ten is followed by a space instead of "=", a line without a separator.
        text += pick(0, 9) == 0 ? " " : "=";
        // One value in eight is empty; the rest have 1 to 20 characters.
        text += word(pick(0, 7) == 0 ? 0 : pick(1, 20), "0123456789abcdefghijklmnopqrstuvwxyz/:. ");
        // Up to 3 blanks, taken from a position 0 to 9 of a ten-character run of spaces and tabs.
        // substr stops at the run's end, so a start of 9 gives at most one.
        text +=
            std::string_view("    \t   \t ")
                .substr(static_cast<std::size_t>(pick(0, 9)), static_cast<std::size_t>(pick(0, 3)));
        text += end;
    }
    return text;
}

Corpus makeCorpus(const std::string& kind, int files, int lines) {
    Corpus made;
    // Each kind has its own folder under the temporary folder, emptied and made anew, so no file
    // left from an earlier corpus joins this one.
    const fs::path folder = fs::temp_directory_path() / ("quillet-bench-" + kind);
    fs::remove_all(folder);
    fs::create_directories(folder);
    made.folder = folder.string() + "/";
    for (int i = 0; i < files; ++i) {
        const std::string name = "job" + std::to_string(i) + ".txt";
        const std::string text =
            kind == "short" ? shortLinesFile(lines, i) : statisticsFile(lines, i);
        // Binary mode writes the line ends as made, so bytes is what a reader gets back.
        std::FILE* file = std::fopen((made.folder + name).c_str(), "wb");
        if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
            std::fclose(file) != 0) {
            // A corpus that cannot be written whole ends the process, rather than timing a run
            // over missing files.
            std::cerr << "cannot write the corpus in " << folder << '\n';
            std::exit(1);
        }
        made.names.push_back(name);
        made.bytes += static_cast<std::int64_t>(text.size());
        // Each generator writes exactly lines lines: one heading line and lines - 1 more.
        made.lines += lines;
    }
    return made;
}

// Built once per kind, on first use, and kept for the process, so every benchmark of a kind shares
// one corpus. "small" is 32767 files of 40 lines; "large" (statistics) and "short" are 100 files
// of 30000 lines.
const Corpus& corpus(const std::string& kind) {
    static std::map<std::string, Corpus> made;
    auto it = made.find(kind);
    if (it == made.end()) {
        it = made.emplace(kind, kind == "small" ? makeCorpus(kind, 32767, 40)
                                                : makeCorpus(kind, 100, 30000))
                 .first;
    }
    return it->second;
}

// The per-iteration amounts are the corpus totals. kIsIterationInvariantRate multiplies by the
// iterations and divides by the time; kInvert turns lines a second into seconds a line.
void countRates(benchmark::State& state, const Corpus& files) {
    state.SetBytesProcessed(files.bytes * static_cast<std::int64_t>(state.iterations()));
    using benchmark::Counter;
    state.counters["lines/s"] =
        Counter(static_cast<double>(files.lines), Counter::kIsIterationInvariantRate);
    state.counters["s/line"] = Counter(static_cast<double>(files.lines),
                                       Counter::kIsIterationInvariantRate | Counter::kInvert);
}

// Answers every message Yes and keeps the last text, which run checks for the success summary.
class SilentService : public MessageService {
public:
    Answer ShowMessage(const Message& message) override {
        last = message.text;
        return Answer::Yes;
    }
    std::string last;
};

// What the window's progress dialog does once a file before it shows: read the clock.
class ClockedProgress : public ProgressSink {
public:
    // Returning true lets the run go on; reading the clock is the only cost added.
    bool report(int /*done*/, int /*total*/, const std::string& /*path*/) override {
        latest = std::chrono::steady_clock::now();
        return true;
    }
    std::chrono::steady_clock::time_point latest;
};

// New: a new output each time, as on a first press. Replacing: the previous output is emptied, as
// on a second press. Progress: new, telling a progress sink as the window's does.
enum class Variant { New, Replacing, Progress };

// Times GenerateOutput over the whole corpus in each iteration. The output lies beside the corpus
// folder, never among its names.
void run(benchmark::State& state, const std::string& kind, Variant variant) {
    const Corpus& files = corpus(kind);
    const std::string output = files.folder + "../quillet-bench-" + kind + ".csv";
    const FileSystemObject fso;
    SilentService service;
    NoProgress silent;
    ClockedProgress clocked;
    ProgressSink* progress = &silent;
    if (variant == Variant::Progress) {
        progress = &clocked;
    }
    for (auto _ : state) {
        // Deleting the output is left out of the time. Replacing keeps it, so every iteration but
        // perhaps the first finds the previous output there.
        if (variant != Variant::Replacing) {
            state.PauseTiming();
            std::remove(output.c_str());
            state.ResumeTiming();
        }
        GenerateOutput(files.names, files.folder, output, fso, service, *progress);
    }
    // Only the last message of the last iteration is checked: anything but the success summary
    // fails the benchmark with that text.
    if (!service.last.starts_with("Import completed successfully")) {
        state.SkipWithError(service.last.c_str());
    }
    countRates(state, files);
}

// cppcheck-suppress constParameterCallback ; the library's callback type
void readFloor(benchmark::State& state, const std::string& kind) {
    const Corpus& files = corpus(kind);
    // Reads in 64 KiB chunks with stdio's buffering turned off, so each fread goes to the file
    // directly.
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    // Summed over every read and passed to DoNotOptimize, so the reads cannot be dropped as
    // unused.
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& name : files.names) {
            std::FILE* file = std::fopen((files.folder + name).c_str(), "rb");
            std::setvbuf(file, nullptr, _IONBF, 0);
            while (const std::size_t got = std::fread(buffer.get(), 1, kChunk, file)) {
                bytes += got;
            }
            std::fclose(file);
        }
    }
    benchmark::DoNotOptimize(bytes);
    countRates(state, files);
}

// Keeps the median of every benchmark, to print run over floor at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // With seven repetitions the library also reports aggregates. The median's adjusted real time,
    // in the benchmark's milliseconds, is kept under its registered name, such as "run/small".
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Name suffixes; the empty one is the plain New run, the base of the ratios below.
    const std::vector<std::pair<std::string, Variant>> variants = {
        {"", Variant::New}, {"_replacing", Variant::Replacing}, {"_progress", Variant::Progress}};
    // Each kind gets three run benchmarks and one floor, such as run/small, run/small_replacing,
    // run/small_progress and floor/small.
    for (const std::string kind : {"small", "large", "short"}) {
        for (const auto& [suffix, variant] : variants) {
            std::string name = "run/";
            name.append(kind).append(suffix);
            benchmark::RegisterBenchmark(name.c_str(), run, kind, variant)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(7);
        }
        benchmark::RegisterBenchmark(("floor/" + kind).c_str(), readFloor, kind)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(7);
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints the first median over the second, and nothing when either is missing, as when a
    // filter left one out.
    const auto ratio = [&](const std::string& name, const std::string& over) {
        const auto a = reporter.medians.find(name);
        const auto b = reporter.medians.find(over);
        if (a != reporter.medians.end() && b != reporter.medians.end()) {
            std::cout << name << " / " << over << ": " << a->second / b->second << '\n';
        }
    };
    // Per kind, the run over the floor, then each variant over the plain run; 1.0 means equal
    // times.
    for (const std::string kind : {"small", "large", "short"}) {
        ratio("run/" + kind, "floor/" + kind);
        ratio("run/" + kind + "_replacing", "run/" + kind);
        ratio("run/" + kind + "_progress", "run/" + kind);
    }
    benchmark::Shutdown();
}
