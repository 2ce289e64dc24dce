#include "file_choice/common_dialog.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "messages/messages.h"
#include "text_files/text_files.h"

namespace {

// The text the classic dialog gives for a choice: one path, or the folder and the names.
std::string selectionText(const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        return paths.front();
    }
    std::string folder = folderOf(paths.front());
    if (folder.size() > 1 && !folderOf(folder.substr(0, folder.size() - 1)).empty()) {
        folder.pop_back();  // the dialog drops the separator but for a root folder
    }
    std::string text = folder;
    for (const auto& path : paths) {
        text += ' ';
        text += nameOf(path);
    }
    return text;
}

// The classic dialog gives each of several names in its short form, at most 12 characters, and
// its limit was set for those: a longer name counts as its short form would.
constexpr std::size_t kShortNameLength = 12;

std::size_t lengthInShortForm(const std::string& text, const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        return text.size();
    }
    std::size_t length = text.size();
    for (const auto& path : paths) {
        const std::size_t name = nameOf(path).size();
        length -= name - std::min(name, kShortNameLength);
    }
    return length;
}

}  // namespace

void CommonDialog::ShowOpen() {
    show(Kind::Open);
}

void CommonDialog::ShowSave() {
    show(Kind::Save);
}

void CommonDialog::show(Kind kind) {
    // In a save dialog the must-exist bit would forbid a new output; a new one is the point.
    const std::uint32_t flags = kind == Kind::Save ? Flags & ~dialog_flags::kFileMustExist : Flags;
    const auto chosen = choose({kind, flags, Filter});
    if (!chosen || chosen->empty()) {
        if (CancelError) {
            throw Failure(failure_number::kCancelled, "Cancel was selected.");
        }
        return;
    }
    std::string text = selectionText(*chosen);
    const std::size_t length = lengthInShortForm(text, *chosen);
    if (length > static_cast<std::size_t>(maxFileSize)) {
        throw Failure(failure_number::kChoiceTooLong,
                      "The names of the chosen files are too long: " + std::to_string(length) +
                          " characters, each name counted as at most 12, where " +
                          std::to_string(maxFileSize) + " fit. Choose fewer files.");
    }
    FileName = std::move(text);
    fileNames_ = *chosen;
    // As with the classic dialog: a bare output name typed later lands in this folder.
    std::error_code ignored;
    std::filesystem::current_path(nativePath(folderOf(fileNames_.front())), ignored);
}
