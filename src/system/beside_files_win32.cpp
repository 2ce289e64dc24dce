#include "system/beside_files_win32.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cwctype>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "system/file_io_win32.h"

std::wstring besideName(const std::wstring& folder, std::wstring_view ending) {
    std::random_device random;
    const std::uint64_t value = (std::uint64_t{random()} << 32) | random();
    std::array<char, 16> hex{};
    const auto written = std::to_chars(hex.data(), hex.data() + hex.size(), value, 16);
    const std::string digits(hex.data(), written.ptr);
    return folder + std::wstring(kBesidePrefix) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::wstring(digits.begin(), digits.end()) + std::wstring(ending);
}

namespace {

// The process number in the name of a file a run makes beside the output, when it is one.
std::optional<DWORD> makerOf(std::wstring_view name) {
    if (!name.starts_with(kBesidePrefix) ||
        (!name.ends_with(kNewEnding) && !name.ends_with(kOldEnding))) {
        return std::nullopt;
    }
    static_assert(kNewEnding.size() == kOldEnding.size());
    name.remove_prefix(kBesidePrefix.size());
    name.remove_suffix(kNewEnding.size());
    const auto dash = name.find(L'-');
    if (dash == 0 || dash == std::wstring_view::npos || dash > 10 || name.size() - dash < 2 ||
        name.size() - dash > 17) {
        return std::nullopt;
    }
    std::uint64_t process = 0;
    for (const wchar_t digit : name.substr(0, dash)) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        process = process * 10 + static_cast<std::uint64_t>(digit - L'0');
    }
    for (const wchar_t digit : name.substr(dash + 1)) {
        if (!std::iswxdigit(digit) || std::iswupper(digit)) {
            return std::nullopt;
        }
    }
    if (process > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return static_cast<DWORD>(process);
}

// Only a process the system says is gone: one it will not tell about may still run.
bool hasEnded(DWORD process) {
    const ProcessHandle handle(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process));
    if (!handle) {
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    return ::GetExitCodeProcess(handle.get(), &code) && code != STILL_ACTIVE;
}

}  // namespace

// What a run that ended without a word left (a crash, a power cut) is of no use to anyone: the
// next run in the folder takes it away, new rows and replaced output alike. Only hidden files of
// those names whose maker is gone (not every file system keeps the temporary mark); a file kept
// for the user after a failure is shown.
//
// An old output may be the only copy of it: ReplaceFileW moves it aside before the new rows take
// its name, so a run that ended between the two left the name empty, the old output under its
// hidden name and the new rows beside it. It goes only once the replace is seen to have
// finished: the output's name held a file when this run came to it, and its maker left no new
// rows (those are kept too, as the half of a replace that would tell what happened). The old
// output has its own marks, shown where it was: Wine's ReplaceFileW gives the new rows none of
// them, so the two may be one shown, one hidden.
void removeLeftovers(const std::wstring& folder, bool outputThere) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = folder + std::wstring(kBesidePrefix) + L"*";
    const FolderSearch search(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, 0));
    if (!search) {
        return;
    }
    struct Left {
        std::wstring name;
        DWORD maker;
        bool old;
    };
    std::vector<Left> left;
    std::set<DWORD> withNew;
    std::set<DWORD> withOld;
    constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    do {
        const auto maker = makerOf(found.cFileName);
        if ((found.dwFileAttributes & kNotPlain) == 0 && maker && hasEnded(*maker)) {
            const bool old = std::wstring_view(found.cFileName).ends_with(kOldEnding);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0) {
                left.push_back({found.cFileName, *maker, old});
            }
            (old ? withOld : withNew).insert(*maker);
        }
    } while (::FindNextFileW(search.get(), &found));
    for (const Left& file : left) {
        const bool halfReplaced = withNew.contains(file.maker) && withOld.contains(file.maker);
        if (!halfReplaced && (!file.old || outputThere)) {
            ::DeleteFileW((folder + file.name).c_str());
        }
    }
}
