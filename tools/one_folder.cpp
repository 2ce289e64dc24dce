/*
 * Decides whether a run's files share one folder by comparing each file's folder identity with
 * that of the first file's folder. The verdict is cached by folder spelling, so each distinct
 * spelling is looked up only once, and the first spelling is seeded as the same without any
 * comparison.
 */
#include "one_folder.h"

#include <algorithm>
#include <map>

#include "system/file_io.h"

namespace {

// An empty folder spelling means the current folder and is looked up as "."; a path that cannot be
// looked at, or is not a folder, gives no identity.
std::optional<FileIdentity> identityOfFolder(const std::string& folder) {
    const auto status = file_io::statusAt(folder.empty() ? std::string(".") : folder);
    if (!status || status->kind != file_io::FileKind::Folder) {
        return std::nullopt;
    }
    return status->identity;
}

}  // namespace

std::optional<std::string> notOneFolder(const std::vector<std::string>& files) {
    // Needs at least one file, since front() on an empty list is undefined.
    const std::string first = folderOf(files.front());
    const std::optional<FileIdentity> identity = identityOfFolder(first);
    // Each spelling looked up once: a run's files mostly share one.
    std::map<std::string, bool, std::less<>> same{{first, true}};
    const auto other = std::find_if(files.begin(), files.end(), [&](const std::string& file) {
        std::string folder = folderOf(file);
        auto known = same.find(folder);
        if (known == same.end()) {
            const auto found = identityOfFolder(folder);
            // With no identity on either side the verdict is false, so an unreadable folder
            // matches only its own exact spelling, which the seed covers for the first folder.
            known = same.emplace(std::move(folder), identity && found && *found == *identity).first;
        }
        return !known->second;
    });
    if (other == files.end()) {
        return std::nullopt;
    }
    return "the files are not all in one folder: " + *other + " is not in " +
           (first.empty() ? std::string("the current folder") : first) +
           "; convert each folder's files in a run of its own";
}
