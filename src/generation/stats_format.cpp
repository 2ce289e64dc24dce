/*
 * Out-of-line forms of the line rules: extracting a value, testing the report prefix, and
 * appending a comma and a value to a row.
 */
#include "generation/stats_format.h"

std::string_view ExtractValue(std::string_view line) {
    const auto equals = line.find('=');
    std::string_view value = equals == std::string_view::npos ? line : line.substr(equals + 1);
    const auto last = value.find_last_not_of(' ');
    // A value of only spaces gives npos, and so an empty value.
    return value.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

bool IsReportLine(std::string_view line) {
    return line.starts_with(kReportLinePrefix);
}

void AppendValue(std::string& row, std::string_view line) {
    row += ',';
    row += ExtractValue(line);
}
