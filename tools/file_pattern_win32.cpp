/*
 * Expands a FILE whose name holds * or ? into the matching files of its folder. filesOf lists
 * candidates with FindFirstFileExW and skips folders and hidden or system files. It matches each
 * long name again with matches, sorts them with before, and puts the folder in front of each UTF-8
 * name.
 */
#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "file_pattern.h"
#include "system/file_io.h"
#include "system/file_io_win32.h"
#include "system/utf16_win32.h"

namespace {

// As the file system compares names: case aside.
bool matches(std::wstring_view pattern, std::wstring_view name) {
    // An empty pattern matches only an empty rest of the name.
    if (pattern.empty()) {
        return name.empty();
    }
    if (pattern.front() == L'*') {
        // A star tries every length it could take, from none to the whole rest: "*.txt" against
        // "a.txt" succeeds at skip 1.
        for (std::size_t skip = 0; skip <= name.size(); ++skip) {
            if (matches(pattern.substr(1), name.substr(skip))) {
                return true;
            }
        }
        return false;
    }
    if (name.empty()) {
        return false;
    }
    // A question mark takes any one character; other characters compare after towupper.
    const bool one =
        pattern.front() == L'?' || std::towupper(pattern.front()) == std::towupper(name.front());
    return one && matches(pattern.substr(1), name.substr(1));
}

bool before(const std::wstring& left, const std::wstring& right) {
    const int order = ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()),
                                             right.data(), static_cast<int>(right.size()), TRUE);
    // Names equal but for case fall back to exact code unit order, so the sort's order is strict
    // and the same each run.
    return order != CSTR_EQUAL ? order == CSTR_LESS_THAN : left < right;
}

}  // namespace

// The system's search also matches the short 8.3 names (*.TXT would find a.TXTOLD): each long
// name found is matched again. Folders, and files hidden from Explorer and dir, are left out.
std::vector<std::string> filesOf(const std::string& file) {
    const std::string folder = folderOf(file);
    const std::wstring pattern = wideOf(nameOf(file));
    // A name without wildcards is given as it is, whether or not a file has it.
    if (pattern.find_first_of(L"*?") == std::wstring::npos) {
        return {file};
    }
    WIN32_FIND_DATAW found{};
    const FolderSearch search(::FindFirstFileExW(systemPath(file).c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, 0));
    std::vector<std::wstring> names;
    // A search that finds nothing leaves the list empty.
    if (search) {
        constexpr DWORD kLeftOut =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        do {
            if ((found.dwFileAttributes & kLeftOut) == 0 && matches(pattern, found.cFileName)) {
                names.emplace_back(found.cFileName);
            }
        } while (::FindNextFileW(search.get(), &found));
    }
    std::sort(names.begin(), names.end(), before);
    std::vector<std::string> files(names.size());
    std::transform(names.begin(), names.end(), files.begin(),
                   [&](const std::wstring& name) { return folder + utf8Of(name); });
    return files;
}
