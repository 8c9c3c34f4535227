#include "goals/TypedRangeAndDateChecks.h"

#include <ctime>

#include "util/Calendar.h"

namespace quarn {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool ParseIpTemplate(std::string_view text, std::int32_t& out) {
    out = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size()) return false;

    std::uint32_t value = 0;
    bool numberOpen = false, star = false, blank = false;
    int dots = 0;
    std::uint32_t number = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            if (star || blank) return false;
            if (!numberOpen) {
                numberOpen = true;
                number = 0;
            }
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
            if (number > 255) return false;
        } else if (c == '.') {
            // A fourth dot would weight a number below the lowest byte.
            if (!numberOpen || star || blank || dots == 3) return false;
            value += number << (8 * (3 - dots));
            numberOpen = false;
            ++dots;
        } else if (c == '*') {
            if (numberOpen || star || blank) return false;
            star = true;
        } else if (c == ' ') {
            blank = true;
        } else {
            return false;
        }
    }
    if (star) {
        if (dots == 0 && !numberOpen) return false;
    } else if (dots != 3) {
        return false;
    }
    // The lowest byte is the number after the last dot; a wildcard or a missing group is 0.
    if (numberOpen) value += number << (8 * (3 - dots));
    out = static_cast<std::int32_t>(value);
    return true;
}

bool ParseDateYMD(std::string_view text, std::int32_t& out) {
    if (text.size() < 8 || text.size() > 10) return false;
    size_t i = 0;
    int year = 0;
    for (int n = 0; n < 4 && i < text.size() && IsDigit(text[i]); ++n, ++i)
        year = year * 10 + (text[i] - '0');
    ++i; // separator
    int month = 0;
    for (; i < 7 && i < text.size() && IsDigit(text[i]); ++i)
        month = month * 10 + (text[i] - '0');
    if (month == 0 || month > 12) return false;
    ++i; // separator
    int day = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        day = day * 10 + (text[i] - '0');
        if (day > 31) return false;
    }
    std::tm date{};
    date.tm_year = year - 1900 > 130 ? 130 : year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    const std::int32_t seconds = DateToSeconds(date);
    // A year before the calendar's first has no seconds to give.
    if (seconds < 0 || (seconds == 0 && date.tm_year < kCalendarFirstYear)) return false;
    out = seconds;
    return true;
}

} // namespace quarn
