#include "platform/same_file.h"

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

SameFileTest::SameFileTest(const std::string& path, const std::string& folder)
    : folderPath_(folderOf(folder)), namePrefix_(nameOf(folder)) {
    findTarget(path, folderPartOf(path), folderPath_.empty() ? "." : folderPath_);
}

bool SameFileTest::matchesAny(const std::vector<std::string>& names) const {
    if (!target_) {
        return false;
    }
    if (onlyLinksReach_ && namePrefix_.empty() && names.size() >= kListingFrom) {
        if (const auto verdict = byListing(names)) {
            return *verdict;
        }
    }
    return std::any_of(names.begin(), names.end(),
                       [this](const std::string& name) { return matches(name); });
}

// One pass over the folder's entries tells which inputs are links: only those, and names it does
// not list as they are, need a lookup of their own. Nothing when it cannot be listed.
std::optional<bool> SameFileTest::byListing(const std::vector<std::string>& names) const {
    std::unordered_map<std::string_view, bool> seen;
    seen.reserve(names.size());
    for (const auto& name : names) {
        if (!isEntryName(name)) {
            if (matches(name)) {
                return true;
            }
            continue;
        }
        seen.emplace(name, false);
    }
    bool matched = false;
    const bool listed = listFolder([&](std::string_view entry, bool plain) {
        const auto it = seen.find(entry);
        if (it == seen.end() || matched) {
            return;
        }
        it->second = true;
        matched = !plain && matches(std::string(entry));
    });
    if (matched) {
        return true;
    }
    if (!listed) {
        return std::nullopt;
    }
    return std::any_of(seen.begin(), seen.end(), [this](const auto& name) {
        return !name.second && matches(std::string(name.first));
    });
}
