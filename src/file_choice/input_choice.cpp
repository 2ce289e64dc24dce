#include "file_choice/input_choice.h"

#include "messages/messages.h"
#include "system/file_io.h"

namespace {
constexpr std::uint32_t kOpenFlags =
    dialog_flags::kFileMustExist | dialog_flags::kAllowMultiSelect | dialog_flags::kHideReadOnly;
// The longest selection text the dialog may give.
constexpr std::int16_t kMaxSelection = 25600;

// Several files in a drive's root: the dialog names their folder C:\ and the backslash is
// added all the same, so that the folder is C:\\, as the dialog's own text joins it; C:\\A.TXT
// opens as C:\A.TXT.
bool isDriveRoot(const std::string& folder) {
    return folder.size() == 3 && folder[1] == ':' && folder[2] == '\\';
}
}  // namespace

InputChoice ParseSelection(const std::vector<std::string>& paths) {
    InputChoice choice;
    if (paths.empty()) {
        return choice;
    }
    choice.folder = folderOf(paths.front());
    for (const auto& path : paths) {
        // A name typed with a folder of its own would otherwise be read from the first folder:
        // a file the user never chose.
        if (folderOf(path) != choice.folder) {
            throw Failure(failure_number::kInvalidFileName,
                          "The chosen files are not all in one folder: " + path + " is not in " +
                              choice.folder + ". Choose files from one folder only.");
        }
        if (!choice.names.empty()) {
            choice.boxText += ' ';
        }
        choice.names.push_back(nameOf(path));
        choice.boxText += choice.names.back();
    }
    if (paths.size() > 1 && isDriveRoot(choice.folder)) {
        choice.folder += '\\';
    }
    return choice;
}

InputChoice chooseInputFiles(CommonDialog& dialog) {
    dialog.FileName = "";
    dialog.CancelError = true;
    dialog.Flags = kOpenFlags;
    dialog.Filter = "Text (*.txt)|*.txt";
    dialog.maxFileSize = kMaxSelection;
    dialog.ShowOpen();
    return ParseSelection(dialog.fileNames());
}
