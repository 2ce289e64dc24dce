#pragma once

#include <string_view>

// How the lines of a job statistics file become one comma-delimited row: the one definition of
// the rules. The bulk path (generation/line_values.h, appendValues) is their fast form, tested
// against ExtractValue on the same lines; the row's format is in generation/row_format.h.

/// What the first line of every statistics file starts with.
inline constexpr std::string_view kReportLinePrefix = "Time of report=";

/// The value of a line: all after its first "=", or the whole line when it has none, less
/// trailing spaces. Tabs, leading spaces and further "=" stay.
inline std::string_view ExtractValue(std::string_view line) {
    const std::size_t equals = line.find('=');
    std::string_view value = equals == std::string_view::npos ? line : line.substr(equals + 1);
    const std::size_t last = value.find_last_not_of(' ');
    value.remove_suffix(last == std::string_view::npos ? value.size() : value.size() - last - 1);
    return value;
}

/// Whether a first line starts, to the byte, with the report line prefix.
inline bool isReportLine(std::string_view line, std::string_view prefix = kReportLinePrefix) {
    return line.starts_with(prefix);
}
