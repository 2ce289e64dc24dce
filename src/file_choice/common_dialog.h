#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Quillet's own common file dialog: the members the choices set and read, and what every dialog
// does around the picture the user sees. A subclass shows the dialog itself.

namespace dialog_flags {
inline constexpr std::uint32_t kOverwritePrompt = 0x2;
inline constexpr std::uint32_t kHideReadOnly = 0x4;
inline constexpr std::uint32_t kAllowMultiSelect = 0x200;
inline constexpr std::uint32_t kFileMustExist = 0x1000;
inline constexpr std::uint32_t kNoReadOnlyReturn = 0x8000;
}  // namespace dialog_flags

class CommonDialog {
public:
    virtual ~CommonDialog() = default;

    /// The choice: one full path; or, for several files, the folder, a space, and the names
    /// separated by spaces. The several-file form is built only for the limit on its length.
    std::string FileName;
    /// When true, a cancelled dialog raises failure 32755.
    bool CancelError = false;
    std::uint32_t Flags = 0;
    /// Pairs of description and pattern, all separated by "|".
    std::string Filter;
    /// The longest FileName a choice may give, each of several names counted as at most 12
    /// characters, as the classic dialog's short names; at first, the longest path the platform
    /// takes.
    std::int16_t maxFileSize = 4096;

    /// The open and save dialogs, shown modally. After a confirmed choice FileName and
    /// fileNames() hold it and the current directory is its folder.
    void ShowOpen();
    void ShowSave();

    /// Every chosen file's full path, in the dialog's order.
    const std::vector<std::string>& fileNames() const { return fileNames_; }

protected:
    enum class Kind { Open, Save };
    struct Request {
        Kind kind;
        std::uint32_t flags;
        std::string filter;
    };
    /// Shows the dialog and gives the chosen full paths, all in one folder, or nothing when the
    /// user cancelled. The flags are the ones to use: never kFileMustExist in a save dialog.
    virtual std::optional<std::vector<std::string>> choose(const Request& request) = 0;

private:
    void show(Kind kind);

    std::vector<std::string> fileNames_;
};
