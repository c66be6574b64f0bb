/*
 * Turns a version text into a number in two independent steps: one cuts off the suffix, the other
 * scans the numeric prefix by hand and converts just that part.
 */
#include "platform/Version.h"

#include <charconv>
#include <cmath>

std::string CutVersionText(std::string_view text)
{
    // Matches any one of these characters, not the word; without a match the position is npos and
    // substr keeps everything.
    const std::size_t cut = text.find_first_of("Beta");
    return std::string(text.substr(0, cut));
}

double VersionNumber(std::string_view text)
{
    std::size_t pos = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (pos < text.size() && isSpace(text[pos])) ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t start = pos;
    bool digits = false;
    bool point = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++pos;
    }
    // A lone sign or point, as in "-." or ".", ends here as 0.
    if (!digits) return 0.0;

    double value = 0.0;
    const std::string_view number = text.substr(start, pos - start);
    // from_chars ignores the locale, so the point is the decimal sign everywhere; it takes no
    // leading '+', which is why the sign was skipped.
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Hundreds of digits: too large when a digit before the point is not 0, else too small.
        const std::string_view whole = number.substr(0, number.find('.'));
        value = whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : HUGE_VAL;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    // The sign seen before the scan is put back here.
    return negative ? -value : value;
}
