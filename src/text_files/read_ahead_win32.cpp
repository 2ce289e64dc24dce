#include <windows.h>

#include "text_files/read_ahead_shared.h"

namespace read_ahead_detail {

// Only files read whole are kept, their handles closed at once.
bool holdsFilesOpen() {
    return false;
}

// A Windows folder holds no FIFO, and the open itself refuses a folder: a query first would only
// cost an open of its own.
bool mayOpenAhead(const std::string& /*path*/) {
    return true;
}

// The system cannot be asked to read a file soon, and under Wine the open alone would be the
// server's, one at a time.
void readSoonAt(const std::string& /*path*/, std::uint64_t /*bytes*/) {}

// Only where one server makes every open (Wine's): on Windows itself a window's calls never
// wait behind a worker's open, and a share's opens overlap as they come.
bool pacesOpens() {
    return opensMadeInTurn();
}

// Wine's ntdll tells its version; its server makes every open itself, in turn.
bool opensMadeInTurn() {
    static const bool kUnderWine =
        ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return kUnderWine;
}

}  // namespace read_ahead_detail
