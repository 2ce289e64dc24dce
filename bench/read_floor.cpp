// The floor of any conversion: every file named on standard input, one a line, opened, read whole
// and closed, nothing written.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "system/file_io.h"

int main() {
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kChunk);
    for (std::string name; std::getline(std::cin, name);) {
        const FileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file) {
            std::perror(name.c_str());
            return 1;
        }
        while (::read(file.get(), buffer.get(), kChunk) > 0) {
        }
    }
    return 0;
}
