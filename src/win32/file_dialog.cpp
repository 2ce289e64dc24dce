#include "win32/file_dialog.h"

#include <algorithm>

#include <commdlg.h>

#include "messages/messages.h"
#include "system/utf16_win32.h"

// CommonDialog's flags are the system dialog's own bits, passed to it as they are.
static_assert(dialog_flags::kOverwritePrompt == OFN_OVERWRITEPROMPT);
static_assert(dialog_flags::kHideReadOnly == OFN_HIDEREADONLY);
static_assert(dialog_flags::kAllowMultiSelect == OFN_ALLOWMULTISELECT);
static_assert(dialog_flags::kFileMustExist == OFN_FILEMUSTEXIST);
static_assert(dialog_flags::kNoReadOnlyReturn == OFN_NOREADONLYRETURN);

namespace {

// Room for any choice: the limit on its length is the stand-in's to enforce, with its own
// failure, not the dialog's.
constexpr std::size_t kRoom = 1 << 20;

// "Text (*.txt)|*.txt" as the dialog takes it: NUL-separated, two NULs at the end.
std::wstring filterOf(const std::string& filter) {
    std::wstring wide = wideOf(filter);
    std::replace(wide.begin(), wide.end(), L'|', L'\0');
    wide.push_back(L'\0');
    wide.push_back(L'\0');
    return wide;
}

// One full path, or the folder followed by the names, each NUL-terminated.
std::vector<std::string> pathsOf(const std::vector<wchar_t>& buffer) {
    std::vector<std::wstring> parts;
    for (const wchar_t* part = buffer.data(); *part != L'\0'; part += parts.back().size() + 1) {
        parts.emplace_back(part);
    }
    if (parts.size() == 1) {
        return {utf8Of(parts.front())};
    }
    std::wstring folder = parts.front();
    if (!folder.empty() && folder.back() != L'\\') {
        folder.push_back(L'\\');
    }
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        paths.push_back(utf8Of(folder + parts[i]));
    }
    return paths;
}

}  // namespace

std::optional<std::vector<std::string>> Win32FileDialog::choose(const Request& request) {
    const bool open = request.kind == Kind::Open;
    const std::wstring filter = filterOf(request.filter);
    std::vector<wchar_t> buffer(kRoom, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner_;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.Flags = request.flags | OFN_EXPLORER;
    if ((open ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog)) != 0) {
        return pathsOf(buffer);
    }
    const DWORD error = ::CommDlgExtendedError();
    if (error == 0) {
        return std::nullopt;  // cancelled
    }
    throw Failure(failure_number::kInternalError,
                  "The file dialog failed: error " + std::to_string(error));
}
