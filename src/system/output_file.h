#pragma once

#include <cstdint>
#include <string>

#include "system/file_io.h"

/// Where the rows of one run go, and how they reach the output's name. An existing output is
/// never emptied on a guess: the rows go into a new file beside it, which takes its place at
/// commit(), once it is on disk and closed, and only while the name still leads to the output
/// opened. Where no new file can take its place or be given all the output had (a file of
/// several names, a device, a FIFO, a mount point, a folder that takes no new file, an owner or
/// attribute that cannot be copied, a system without the means), the output itself is written,
/// and emptied only by emptyInPlace(). Each system's half is output_file_posix.cpp or _win32.cpp.
class OutputFile {
public:
    enum class Way {
        New,        // nothing was at the path: the output is made there
        Replacing,  // the rows go into a new file that takes the output's place
        InPlace,    // the output itself is written once emptyInPlace() has emptied it
    };

    /// The system calls of a replacement that a test may replace, so that a failure the system
    /// gives only by chance is tried without a race; each system's are in output_file_posix.h or
    /// output_file_win32.h.
    struct Steps;

    /// Opens the output at `path` without changing what is there (a missing one is made). Never
    /// blocks; a failure names the path and the system's reason.
    static OutputFile open(const std::string& path);
    /// The same, the system's calls made through `steps`, which outlive the OutputFile.
    static OutputFile open(const std::string& path, Steps& steps);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    /// Abandons, when neither commit() nor abandon() has.
    ~OutputFile();

    Way way() const { return way_; }
    /// The output's name, as given.
    const std::string& path() const { return path_; }
    /// Where the rows are written.
    const FileHandle& handle() const { return handle_; }
    /// The output as the run found it: what no input may be.
    const FileIdentity& identity() const { return identity_; }
    /// In place: empties the output now. Otherwise nothing: the file written is new.
    void emptyInPlace();
    /// Cuts what was written back to its first `size` bytes, puts it in the output's place and
    /// closes. A failure names the output and the system's reason.
    void commit(std::uint64_t size);
    /// Closes, dropping the new file of a replacement so that the output stays as it was. What
    /// was written to a new output or in place stays.
    void abandon() noexcept;

private:
    OutputFile(std::string path, FileHandle handle, Way way, FileIdentity identity)
        : path_(std::move(path)), handle_(std::move(handle)), way_(way), identity_(identity) {}

    std::string path_;  // as the user gave it, for the messages
    FileHandle handle_;
    Way way_;
    FileIdentity identity_;
    std::string target_;      // Replacing: the file whose place the rows take, links followed
    std::string temporary_;   // Replacing with a named new file: its name
    FileHandle folder_;       // POSIX: the folder that target_ and temporary_ are names in
    FileHandle replaced_;     // POSIX: the file at target_, held so that its identity stays its own
    Steps* steps_ = nullptr;  // the system's own calls, or a test's
};
