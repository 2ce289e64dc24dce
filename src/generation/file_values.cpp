#include "generation/file_values.h"

#include <string>

#include "generation/line_values.h"
#include "generation/row_format.h"
#include "generation/stats_format.h"

namespace {

class ValuesMaker : public AheadMaker {
public:
    explicit ValuesMaker(std::string_view headerPrefix) : headerPrefix_(headerPrefix) {}
    std::size_t mostBytesOf(std::uint64_t size) const override { return mostValueBytesOf(size); }
    bool make(TextStream& file, ByteBuffer& made) const override {
        return appendValuesOf(file, made, headerPrefix_) == Values::Made;
    }

private:
    const std::string headerPrefix_;  // its own: a worker left behind may outlive the run
};

}  // namespace

Values appendValuesOf(TextStream& input, ByteBuffer& row, std::string_view headerPrefix) {
    if (input.AtEndOfStream()) {
        return Values::Made;
    }
    // The header check looks at the first line only; the bulk path reads the lines after it.
    const std::string_view line = input.ReadLine();
    if (!isReportLine(line, headerPrefix)) {
        return Values::WrongFirstLine;
    }
    row.append(",");
    row.append(ExtractValue(line));
    // Line 32767 is still appended; the counter's step past it is the overflow.
    constexpr std::size_t kLinesAfterFirst = kMostLines - 1;
    return appendValues(input, row, kLinesAfterFirst) == kLinesAfterFirst ? Values::TooManyLines
                                                                          : Values::Made;
}

std::shared_ptr<const AheadMaker> valuesMadeAhead(std::string_view headerPrefix) {
    return std::make_shared<const ValuesMaker>(headerPrefix);
}
