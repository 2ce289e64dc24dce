#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "system/file_io.h"

/// Tells whether names given as folder + name reach one given file: through links and other
/// spellings too. The folder is looked up once, not once a name.
class SameFileMatcher {
public:
    /// Matches nothing when nothing is at `path`. Given `opened`, the file the path was found to
    /// be when it was opened, that file is matched, wherever the path leads now.
    SameFileMatcher(const std::string& path, const std::string& folder,
                    std::optional<FileIdentity> opened = std::nullopt);
    /// Whether folder + name reaches the file.
    bool matches(const std::string& name) const;
    /// Whether any of the names matches; for many names, without a lookup of each.
    bool matchesAny(const std::vector<std::string>& names) const;

private:
    // From this many names on, one listing of the folder costs less than a lookup a name:
    // generation_bench run/small_replacing is the benchmark (bench/FIGURES.md).
    static constexpr std::size_t kListingFrom = 64;
    /// Called with each entry's name, whether it is a file that is neither a link nor a folder, and
    /// its file index where the listing tells it (Windows).
    using EachEntry =
        std::function<void(std::string_view name, bool plain, std::optional<std::uint64_t> index)>;
    struct Entry {
        bool listed = false;
        bool plain = false;
        std::optional<std::uint64_t> index;
    };

    // Each system's half, in same_file_posix.cpp and same_file_win32.cpp.
    /// Finds the target at `path`, in `outputFolder`, and whether only links reach it from
    /// `inputFolder`, the folder listed.
    void findTarget(const std::string& path, const std::string& outputFolder,
                    const std::string& inputFolder);
    /// Lists the folder; false when it cannot be listed whole.
    bool listFolder(const EachEntry& each) const;
    /// The identity of what folder + name reaches; nothing when nothing is there.
    std::optional<FileIdentity> lookUp(const std::string& name) const;

    std::optional<bool> byListing(const std::vector<std::string>& names) const;
    bool indexesAgree(const std::unordered_map<std::string_view, Entry>& entries) const;

    std::optional<FileIdentity> target_;
    bool onlyLinksReach_ = false;  // the target can be reached from the folder by a link only
    FileHandle folder_;            // POSIX: where lookups start; none: the current directory
    std::string folderPath_;       // the folder up to its last separator: what is listed
    std::string namePrefix_;       // the part of the folder after its last separator
    mutable std::string lookup_;   // kept from name to name, so that none allocates
};
