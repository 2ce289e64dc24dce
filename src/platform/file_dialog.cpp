#include "platform/file_dialog.h"

#include <filesystem>
#include <system_error>

#include "messages/messages.h"
#include "platform/text_files.h"

namespace {

std::size_t lastSeparator(const std::string& path) {
#ifdef _WIN32
    return path.find_last_of("\\/");
#else
    return path.rfind('/');
#endif
}

// The text the classic dialog gives for a choice: one path, or the folder and the names.
std::string selectionText(const std::vector<std::string>& paths) {
    if (paths.size() == 1) {
        return paths.front();
    }
    std::string folder = folderOf(paths.front());
    if (folder.size() > 1 &&
        lastSeparator(folder.substr(0, folder.size() - 1)) != std::string::npos) {
        folder.pop_back();  // the dialog drops the separator but for a root folder
    }
    std::string text = folder;
    for (const auto& path : paths) {
        text += ' ';
        text += nameOf(path);
    }
    return text;
}

}  // namespace

std::string folderOf(const std::string& path) {
    const auto separator = lastSeparator(path);
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string nameOf(const std::string& path) {
    const auto separator = lastSeparator(path);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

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
    if (text.size() > static_cast<std::size_t>(MaxFileSize)) {
        throw Failure(failure_number::kChoiceTooLong,
                      "The names of the chosen files are too long: " + std::to_string(text.size()) +
                          " characters, at most " + std::to_string(MaxFileSize) +
                          ". Choose fewer files.");
    }
    FileName = std::move(text);
    fileNames_ = *chosen;
    // As with the classic dialog: a bare output name typed later lands in this folder.
    std::error_code ignored;
    std::filesystem::current_path(nativePath(folderOf(fileNames_.front())), ignored);
}
