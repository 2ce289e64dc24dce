// The floor of any conversion on Windows: every file named in the list file, one a line, opened,
// read to its end and closed through the system's own calls, nothing written.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "system/file_io.h"
#include "system/utf16_win32.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: read_floor FOLDER NAMES-FILE\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::wstring> paths;
    std::ifstream list(argv[2], std::ios::binary);
    for (std::string name; std::getline(list, name);) {
        paths.push_back(wideOf(folder + name));
    }
    constexpr DWORD kChunk = 256 * 1024;  // as the run's read buffer
    std::vector<char> buffer(kChunk);
    for (const std::wstring& path : paths) {
        const FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            std::fprintf(stderr, "cannot open a file: system error %lu\n", ::GetLastError());
            return 1;
        }
        DWORD got = 0;
        while (::ReadFile(file.get(), buffer.data(), kChunk, &got, nullptr) && got > 0) {
        }
    }
    return 0;
}
