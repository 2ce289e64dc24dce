#include "system/same_file.h"

#include <algorithm>
#include <unordered_map>

using file_io::kSeparators;

namespace {

// A name that stands for one entry of a folder itself.
bool isEntryName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(kSeparators) == std::string_view::npos;
}

// The folder part of a path, with its separator; "." for a bare name.
std::string folderPartOf(const std::string& path) {
    const std::string folder = folderOf(path);
    return folder.empty() ? std::string(".") : folder;
}

}  // namespace

SameFileMatcher::SameFileMatcher(const std::string& path, const std::string& folder,
                                 std::optional<FileIdentity> opened)
    : folderPath_(folderOf(folder)), namePrefix_(nameOf(folder)) {
    findTarget(path, folderPartOf(path), folderPath_.empty() ? "." : folderPath_);
    // The path looked up again may lead elsewhere by now: what was opened is what must not be an
    // input, and nothing is then known of which names can reach it.
    if (opened && target_ != opened) {
        target_ = opened;
        onlyLinksReach_ = false;
    }
}

bool SameFileMatcher::matches(const std::string& name) const {
    return target_ && lookUp(name) == target_;
}

bool SameFileMatcher::matchesAny(const std::vector<std::string>& names) const {
    if (!target_) {
        return false;
    }
    if (namePrefix_.empty() && names.size() >= kListingFrom) {
        if (const auto verdict = byListing(names)) {
            return *verdict;
        }
    }
    return std::any_of(names.begin(), names.end(),
                       [this](const std::string& name) { return matches(name); });
}

// One pass over the folder's entries: a name whose entry shows another file index than the
// target's cannot reach it, nor, where only links can, a name that is a plain file. Every other
// name, and those the listing does not show as they are, is looked up by itself. Nothing when
// the folder cannot be listed.
std::optional<bool> SameFileMatcher::byListing(const std::vector<std::string>& names) const {
    std::unordered_map<std::string_view, Entry> entries;
    entries.reserve(names.size());
    for (const auto& name : names) {
        if (!isEntryName(name)) {
            if (matches(name)) {
                return true;
            }
            continue;
        }
        entries.emplace(name, Entry{});
    }
    const bool listed =
        listFolder([&](std::string_view name, bool plain, std::optional<std::uint64_t> index) {
            const auto it = entries.find(name);
            if (it != entries.end()) {
                it->second = {true, plain, index};
            }
        });
    if (!listed) {
        return std::nullopt;
    }
    const bool byIndex = indexesAgree(entries);
    return std::any_of(entries.begin(), entries.end(), [&](const auto& named) {
        const Entry& entry = named.second;
        const bool cannotReach =
            entry.listed && entry.plain &&
            (byIndex && entry.index ? *entry.index != target_->inode : onlyLinksReach_);
        return !cannotReach && matches(std::string(named.first));
    });
}

// The indexes a listing shows are trusted only once one of them is what opening its name tells.
bool SameFileMatcher::indexesAgree(
    const std::unordered_map<std::string_view, Entry>& entries) const {
    const auto sample = std::find_if(entries.begin(), entries.end(), [](const auto& named) {
        return named.second.listed && named.second.plain && named.second.index;
    });
    if (sample == entries.end()) {
        return false;
    }
    const auto found = lookUp(std::string(sample->first));
    return found && found->inode == *sample->second.index;
}
