/*
 * Tells whether a path's last name is one Windows reserves for a device, after trimming it as the
 * system does and folding ASCII case.
 */
#include "system/device_names_win32.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "system/file_io.h"

// The name before its first dot, less the spaces and colons the system drops, is what the
// system compares.
bool isDeviceName(const std::string& path) {
    std::string name = nameOf(path);
    // Without a dot, find gives npos, so the whole name stays; "com1 .txt" becomes "com1 ", then
    // "COM1".
    name.resize(std::min(name.size(), name.find('.')));
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) {
        name.pop_back();
    }
    // Only ASCII letters are raised, so UTF-8 bytes pass unchanged.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    constexpr std::array<std::string_view, 6> kDevices = {"CON", "CONIN$", "CONOUT$",
                                                          "PRN", "AUX",    "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), name) != kDevices.end()) {
        return true;
    }
    if (!name.starts_with("COM") && !name.starts_with("LPT")) {
        return false;
    }
    const std::string_view number = std::string_view(name).substr(3);
    constexpr std::array<std::string_view, 3> kRaised = {"\xc2\xb9", "\xc2\xb2", "\xc2\xb3"};
    // One digit 1 to 9 or a superscript, so "COM10" and "LPT0" are ordinary names.
    return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
           std::find(kRaised.begin(), kRaised.end(), number) != kRaised.end();
}
