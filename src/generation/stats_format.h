#pragma once

#include <cstddef>
#include <string_view>

#include "text_files/line.h"

// How the lines of a job statistics file become one comma-delimited row. Pure byte handling,
// inline: it runs once a line. valueOf, the rule itself, sits beside Line, since the reader's
// bulk copy (InputTextStream::appendValues) keeps it too.

/// What the first line of every statistics file starts with.
inline constexpr std::string_view kReportLinePrefix = "Time of report=";

/// The value of a key=value line.
inline std::string_view ExtractValue(std::string_view line) {
    return valueOf(line, line.find('='));
}

/// Whether a first line starts, to the byte, with the report line prefix.
inline bool isReportLine(std::string_view line, std::string_view prefix = kReportLinePrefix) {
    return line.starts_with(prefix);
}

/// Adds one line's field to the row being built, which starts with the file name: "," and the
/// line's value.
template <class Row>
void appendValue(Row& row, const Line& line) {
    row.Append(",");
    row.Append(valueOf(line.text, line.equals));
}
