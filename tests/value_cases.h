#pragma once

#include <ostream>
#include <string_view>
#include <vector>

namespace test {

/// A line and its value by the row rule: the one table that ExtractValue and the reader's bulk
/// path are both held to.
struct ValueCase {
    const char* name;
    std::string_view line;
    std::string_view value;
};

inline void PrintTo(const ValueCase& row, std::ostream* out) {
    *out << row.name;
}

inline const std::vector<ValueCase>& valueCases() {
    using namespace std::string_view_literals;
    static const std::vector<ValueCase> kCases{
        {"KeyAndValue", "Pages=12", "12"},
        {"SpaceAfterEqualsStays", "Pages = 12", " 12"},
        {"FurtherEqualsStay", "Copies=3=4", "3=4"},
        {"NoEqualsIsTheWholeLine", "Job done", "Job done"},
        {"EqualsLastIsEmpty", "Status=", ""},
        {"EmptyLine", "", ""},
        {"TrailingSpacesGo", "Status=OK  ", "OK"},
        {"OnlySpacesAfterEquals", "Status=   ", ""},
        {"OnlySpaces", "   ", ""},
        {"TrailingTabStays", "Status=OK\t", "OK\t"},
        {"SpaceBeforeTabStays", "Status=OK \t", "OK \t"},
        {"LeadingEqualsKeepsTheRest", "=x", "x"},
        {"NoEqualsTrailingSpacesGo", "Job done  ", "Job done"},
        {"NulBytesPass", "k=a\0b"sv, "a\0b"sv},
        {"HighBytesPass", "k=\xff\xfe\x80", "\xff\xfe\x80"},
    };
    return kCases;
}

}  // namespace test
