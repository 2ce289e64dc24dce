#include "system/output_file_win32.h"

#include <aclapi.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cwctype>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "messages/messages.h"
#include "system/beside_files_win32.h"
#include "system/device_names_win32.h"
#include "system/file_attributes_win32.h"
#include "system/file_io_win32.h"
#include "system/output_file.h"
#include "system/utf16_win32.h"

using namespace file_io;

namespace {

OutputFile::Steps& systemSteps() {
    static OutputFile::Steps steps;  // holds nothing: the system's own calls
    return steps;
}

struct Opened {
    FileHandle file;
    DWORD error = ERROR_SUCCESS;
};

// Shared as the C library shares: others may read and write, none may rename or delete.
Opened openAs(const std::wstring& name, DWORD access, DWORD disposition,
              DWORD attributes = FILE_ATTRIBUTE_NORMAL, SECURITY_ATTRIBUTES* security = nullptr) {
    FileHandle file(::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  security, disposition, attributes, nullptr));
    if (!file) {
        return {FileHandle(), ::GetLastError()};
    }
    return {std::move(file)};
}

// The file the name itself leads to, a link not followed; {} when nothing is there.
FileIdentity identityAtName(const std::wstring& name) {
    const FileHandle file(::CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file ? identityOf(file.get()) : FileIdentity{};
}

// A full name as the user knows it: without the \\?\ that only the system calls need.
std::string shown(const std::wstring& name) {
    constexpr std::wstring_view kLongShare = L"\\\\?\\UNC\\";
    constexpr std::wstring_view kLong = L"\\\\?\\";
    if (name.starts_with(kLongShare)) {
        return utf8Of(L"\\\\" + name.substr(kLongShare.size()));
    }
    return utf8Of(name.starts_with(kLong) ? name.substr(kLong.size()) : name);
}

[[noreturn]] void failOpening(const std::string& path, DWORD error) {
    failOpen(path, false, outputErrorOf(error));
}

[[noreturn]] void failWriting(const std::string& path, DWORD error, const std::string& what = {},
                              const std::string& after = {}) {
    const SystemError told = outputErrorOf(error);
    throw Failure(writeFailureNumber(told),
                  "Cannot write output file " + path + ": " + what + told.text + after);
}

// Cuts the file to `size` bytes; the system's error, or ERROR_SUCCESS.
DWORD cutTo(const FileHandle& file, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get())) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

[[noreturn]] void failDevice(const std::string& path) {
    throw Failure(failure_number::kPathFileAccess,
                  "Cannot create output file " + path + ": it is a device, not a file");
}

std::wstring folderOfName(const std::wstring& name) {
    const auto separator = name.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : name.substr(0, separator + 1);
}

// The files a run makes beside the output: "~quillet-PID-RANDOM" and an ending. Short whatever
// the output's name; the random part keeps another user of the folder from making them first,
// the process's number tells the next run whether their maker still runs.
constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY;

// The file's access list, protected from the folder's or inheriting from it as the file is;
// nothing when the system will not tell.
LocalMemory accessListOf(HANDLE file) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return LocalMemory();
    }
    return LocalMemory(descriptor);
}

// A new file for the rows beside the output, hidden and temporary; no handle when the folder
// takes none. It has the output's access list from the start: with the folder's it would show
// the rows to everyone the folder lets in until ReplaceFileW gives it the output's at the end.
// The list lets this user delete it and, where ReplaceFileW could read the output, read it, as
// the output did. Where the system will not tell the list, none is made and the output is
// written in place: ReplaceFileW could not give the new file that list either.
FileHandle newFileBeside(HANDLE output, const std::wstring& folder, std::wstring& name) {
    const LocalMemory security = accessListOf(output);
    if (!security) {
        return FileHandle();
    }
    SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), security.get(), FALSE};
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::wstring candidate = besideName(folder, kNewEnding);
        Opened made = openAs(candidate, GENERIC_WRITE, CREATE_NEW, kMarks, &attributes);
        if (made.error == ERROR_SUCCESS) {
            name = std::move(candidate);
            return std::move(made.file);
        }
        if (made.error != ERROR_FILE_EXISTS && made.error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return FileHandle();
}

bool exists(const std::wstring& name) {
    return ::GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Another program holds one of the files for a moment (an antivirus, the indexer, a cloud
// folder): tried again for about a second.
bool heldForAMoment(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// The output was removed during the run: the new file takes its free name, never one another
// file came to meanwhile, without the marks it had while it was the run's. Whether it did.
bool tookFreeName(const std::string& path, const std::wstring& replacement,
                  const std::wstring& name, std::string& temporary) {
    if (!::MoveFileExW(replacement.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    temporary.clear();
    const DWORD marked = restoreAttributes(name, 0);
    if (marked != ERROR_SUCCESS) {
        failWriting(path, marked, "the rows took its place, but it could not be shown again: ");
    }
    return true;
}

// The new file takes the output's place: after it, the output's name leads to the new rows, or
// to the old output untouched, or the failure says where both files are. `temporary` is cleared
// once the new file is no longer to be dropped.
void replaceOutput(const std::string& path, const FileIdentity& identity,
                   const std::wstring& replaced, std::string& temporary, OutputFile::Steps& steps) {
    const std::wstring replacement = wideOf(temporary);
    const DWORD attributes = ::GetFileAttributesW(replaced.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND &&
        tookFreeName(path, replacement, replaced, temporary)) {
        return;
    }
    if (identityAtName(replaced) != identity || attributes == INVALID_FILE_ATTRIBUTES) {
        throw Failure(failure_number::kDeviceIo,
                      "Cannot write output file " + path +
                          ": its name no longer leads to the file the run found there; both "
                          "were left as they were");
    }
    // Given a name for the old output, ReplaceFileW leaves it there when the new one cannot
    // follow (1177), where it would otherwise be under a name no one is told.
    const std::wstring backup = besideName(folderOfName(replaced), kOldEnding);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    DWORD error = ERROR_SUCCESS;
    while (!steps.replace(replaced.c_str(), replacement.c_str(), backup.c_str())) {
        error = ::GetLastError();
        // 1176 with a name for the old output: both files kept their names, as after 1175.
        const bool again = heldForAMoment(error) || (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                                                     identityAtName(replaced) == identity);
        if (!again || std::chrono::steady_clock::now() >= until) {
            break;
        }
        ::Sleep(50);
        error = ERROR_SUCCESS;
    }
    if (error != ERROR_SUCCESS && identityAtName(replaced) != identity &&
        (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
         error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) &&
        ::MoveFileExW(replacement.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // The old output left its name, the new one had not followed: moved in now, never over
        // anything that came to the name meanwhile.
        error = ERROR_SUCCESS;
    }
    if (error == ERROR_SUCCESS) {
        temporary.clear();
        // The old output, replaced; hidden first, as a holder who shares deleting keeps its name
        // until it lets go, and as the next run removes it if this one ends before.
        ::SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_HIDDEN);
        ::DeleteFileW(backup.c_str());
        const DWORD marked = restoreAttributes(replaced, attributes);
        if (marked != ERROR_SUCCESS) {
            failWriting(path, marked, "the rows took its place, but it could not be shown again: ");
        }
        return;
    }
    if (identityAtName(replaced) == identity) {
        failWriting(path, error, "the new rows could not take its place: ");  // the old one stays
    }
    // The old output is no longer at its name: both files are kept, visible, and told.
    ::SetFileAttributesW(replacement.c_str(), FILE_ATTRIBUTE_NORMAL);
    temporary.clear();
    std::string where = "; the new rows are in " + shown(replacement);
    if (exists(backup)) {
        // Shown, or the next run would take it for one a run left.
        const DWORD visible =
            attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        ::SetFileAttributesW(backup.c_str(), visible != 0 ? visible : FILE_ATTRIBUTE_NORMAL);
        where += ", the old file is " + shown(backup);
    }
    failWriting(path, error, "the new rows could not take its place: ", where);
}

// The output opened to be replaced where it can be, else in place, else made; a failure names
// the path and the system's reason.
struct Found {
    Opened output;
    OutputFile::Way how = OutputFile::Way::Replacing;
};

Found openOutput(const std::string& path, const std::wstring& name) {
    using Way = OutputFile::Way;
    // Reading and deleting asked for up front, as ReplaceFileW will: a holder who refuses either
    // (a log viewer, Python's open()) is met now rather than by the replace after the whole run.
    // As it shares writing, the rows go into the output itself; so they do where the file may be
    // written but not read or deleted. GENERIC_READ holds READ_CONTROL, for the access list the
    // new file is to have.
    Found found{openAs(name, GENERIC_READ | GENERIC_WRITE | DELETE, OPEN_EXISTING)};
    if (found.output.error == ERROR_SHARING_VIOLATION ||
        found.output.error == ERROR_ACCESS_DENIED) {
        found = {openAs(name, GENERIC_WRITE, OPEN_EXISTING), Way::InPlace};
    }
    if (found.output.error == ERROR_FILE_NOT_FOUND) {
        found = {openAs(name, GENERIC_WRITE, CREATE_NEW), Way::New};
    }
    const DWORD error = found.output.error;
    if (error != ERROR_SUCCESS) {
        // Windows refuses to open a folder as "access denied"; it is a folder all the same.
        if (error == ERROR_ACCESS_DENIED && isFolder(path)) {
            failOpen(path, false, std::string("Is a directory"));
        }
        failOpening(path, error);
    }
    if (::GetFileType(found.output.file.get()) != FILE_TYPE_DISK) {
        failDevice(path);
    }
    return found;
}

}  // namespace

OutputFile OutputFile::open(const std::string& path) {
    return open(path, systemSteps());
}

OutputFile OutputFile::open(const std::string& path, Steps& steps) {
    if (isDeviceName(path)) {
        failDevice(path);
    }
    const std::wstring name = systemPath(path);
    auto [output, how] = openOutput(path, name);
    BY_HANDLE_FILE_INFORMATION info{};
    const FileIdentity found = identityOf(output.file.get(), &info);
    // Windows refuses a read-only file's writer at the open, Wine's root does not: refused here
    // either way, before any work rather than at its end.
    if (how != Way::New && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        failOpening(path, ERROR_ACCESS_DENIED);
    }
    const std::wstring folder = folderOfName(name);
    removeLeftovers(folder, how != Way::New);
    // A link is written through, in place: what it reaches is not for a new file to take over.
    // So is a file of several names.
    if (how == Way::Replacing &&
        (info.nNumberOfLinks != 1 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
         identityAtName(name) != found)) {
        how = Way::InPlace;
    }
    if (how == Way::Replacing) {
        std::wstring temporary;
        FileHandle beside = newFileBeside(output.file.get(), folder, temporary);
        if (beside) {
            // The output is not held through the run: readers who do not share deleting may
            // open it meanwhile, and ReplaceFileW opens it itself.
            OutputFile replacing(path, std::move(beside), Way::Replacing, found);
            replacing.target_ = utf8Of(name);
            replacing.temporary_ = utf8Of(temporary);
            replacing.steps_ = &steps;
            return replacing;
        }
        how = Way::InPlace;  // a folder that takes no new file, a list the system will not tell
    }
    return {path, std::move(output.file), how, found};
}

void OutputFile::emptyInPlace() {
    if (way_ == Way::InPlace) {
        const DWORD error = cutTo(handle_, 0);
        if (error != ERROR_SUCCESS) {
            failOpening(path_, error);
        }
    }
}

void OutputFile::commit(std::uint64_t size) {
    LARGE_INTEGER at{};
    if (::GetFileSizeEx(handle_.get(), &at) && static_cast<std::uint64_t>(at.QuadPart) > size) {
        const DWORD error = cutTo(handle_, size);
        if (error != ERROR_SUCCESS) {
            failWriting(path_, error);
        }
    }
    // On the disk before it counts: the old output goes only once the new rows are there.
    if (way_ == Way::Replacing && !::FlushFileBuffers(handle_.get())) {
        failWriting(path_, ::GetLastError());
    }
    if (const auto error = handle_.close()) {
        failWriting(path_, error->code);
    }
    if (way_ == Way::Replacing) {
        replaceOutput(path_, identity_, wideOf(target_), temporary_, *steps_);
        way_ = Way::New;  // in place now: nothing is left to drop
    }
}

void OutputFile::abandon() noexcept {
    handle_.reset();
    if (way_ == Way::Replacing && !temporary_.empty()) {
        ::DeleteFileW(wideOf(temporary_).c_str());
    }
    temporary_.clear();
}
