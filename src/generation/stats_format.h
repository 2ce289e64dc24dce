#pragma once

#include <string>
#include <string_view>

// How the lines of a job statistics file become one comma-delimited row. Pure byte handling.

/// What the first line of every statistics file starts with.
inline constexpr std::string_view kReportLinePrefix = "Time of report=";

/// The value of a key=value line: all after the first "=" (the whole line when it has none),
/// less trailing spaces. Tabs, leading spaces and further "=" stay.
std::string_view ExtractValue(std::string_view line);

/// Whether a first line starts, to the byte, with the report line prefix.
bool IsReportLine(std::string_view line);

/// Adds one line's field to a row that starts with the file name: "," and the line's value.
void AppendValue(std::string& row, std::string_view line);
