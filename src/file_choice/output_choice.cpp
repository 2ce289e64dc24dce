#include "file_choice/output_choice.h"

namespace {
constexpr std::uint32_t kSaveFlags = dialog_flags::kNoReadOnlyReturn |
                                     dialog_flags::kFileMustExist | dialog_flags::kHideReadOnly |
                                     dialog_flags::kOverwritePrompt;
}  // namespace

std::string chooseOutputFile(CommonDialog& dialog) {
    dialog.FileName = "";
    dialog.CancelError = true;
    dialog.Filter = "Text (*.txt)|*.txt";
    dialog.Flags = kSaveFlags;
    dialog.ShowSave();
    // The full path, not the bare name: the file lands where it was chosen, whatever folder the
    // next input choice moves to.
    return dialog.FileName;
}
