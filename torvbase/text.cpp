/*
 * Small text conversions. LeadingInt reads a number at the start of a text and ignores what
 * follows it, and LeadingInt32 narrows that result to int; both clamp at the range limits instead
 * of overflowing. The others format a double and split text into lines.
 */
#include "torvbase/text.h"

#include <charconv>
#include <limits>

namespace torvbase::text {

// Skips leading white space and takes one optional sign: " -12ab" gives -12, and text without
// digits gives 0.
std::int64_t LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && ascii::IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Tested before each multiplication: a value up to this limit, times ten plus nine, still fits
    // in 64 bits.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 1;
    std::int64_t value = 0;
    for (; i < text.size() && ascii::IsDigit(text[i]); ++i) {
        if (value > limit)
            return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Clamps to the int range: "3000000000" gives 2147483647.
int LeadingInt32(std::string_view text) {
    const std::int64_t v = LeadingInt(text);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Without a precision, to_chars gives the shortest text that reads back as the same double. It
// writes no terminator, so the length comes from result.ptr.
clsString ShortestDouble(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return result.ec == std::errc() ? ToCls(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)))
                                    : clsString();
}

// "a\r\n\nb\n" gives "a", "" and "b": a final line feed adds no empty line, and empty input gives
// no lines.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (lf == std::string_view::npos)
            break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace torvbase::text
