#include "util/Calendar.h"

#include <cstdio>
#include <system_error>

#include "platform/AsciiText.h"

namespace quarn {
namespace {

constexpr std::int32_t kDay = 86400;
constexpr std::int32_t kMonthEndDays[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

constexpr CalendarTables MakeTables() {
    CalendarTables t{};
    t.yearStart[0] = 0;
    for (int i = 1; i < kCalendarYears; ++i) {
        const int previousYear = 1992 + i - 1;
        std::int32_t step = 365 * kDay;
        // The year 2000 spans 365 days here while the month arithmetic treats it as a leap year;
        // every stored time from 2001 on rests on this.
        if (previousYear % 4 == 0 && previousYear != 2000) step += kDay;
        t.yearStart[i] = t.yearStart[i - 1] + step;
    }
    for (int m = 0; m < 11; ++m)
        t.monthEnd[m] = kMonthEndDays[m] * kDay;
    return t;
}

constexpr CalendarTables kTables = MakeTables();
// 2031 is no leap year by the month rule (131 is not divisible by four).
constexpr std::int32_t kLastSecond = kTables.yearStart[kCalendarYears - 1] + 365 * kDay - 1;

constexpr bool IsLeap(int yearsSince1900) { return yearsSince1900 % 4 == 0; }

void SetEpoch(std::tm& date) {
    date.tm_sec = 0;
    date.tm_min = 0;
    date.tm_hour = 0;
    date.tm_mday = 1;
    date.tm_mon = 0;
    date.tm_year = kCalendarFirstYear;
}

} // namespace

const CalendarTables& BuildCalendarTables() { return kTables; }

std::int32_t LastCalendarSecond() { return kLastSecond; }

std::int32_t DateToSeconds(const std::tm& date) {
    if (date.tm_year < 0 || date.tm_mon < 0) return 0;
    // Outside the tables' years or months there is no entry to read: the time is unknown.
    if (date.tm_year < kCalendarFirstYear || date.tm_year > kCalendarLastYear || date.tm_mon > 11)
        return kUnknownTime;
    std::int64_t t = kTables.yearStart[date.tm_year - kCalendarFirstYear];
    if (date.tm_mon > 0) t += kTables.monthEnd[date.tm_mon - 1];
    if (IsLeap(date.tm_year) && date.tm_mon > 1) t += kDay;
    t += (static_cast<std::int64_t>(date.tm_mday) - 1) * kDay +
         static_cast<std::int64_t>(date.tm_hour) * 3600 + static_cast<std::int64_t>(date.tm_min) * 60 +
         date.tm_sec;
    if (t < 0 || t > kLastSecond) return kUnknownTime;
    return static_cast<std::int32_t>(t);
}

bool SecondsToDate(std::int32_t seconds, std::tm& date) {
    if (seconds < 0 || seconds > kLastSecond) {
        SetEpoch(date);
        return false;
    }
    const std::int32_t t = seconds;
    int i = 1;
    while (i < kCalendarYears && kTables.yearStart[i] <= t)
        ++i;
    const std::int32_t yearStart = kTables.yearStart[i - 1];
    const int year = i + 91;
    const bool leap = IsLeap(year);

    int month = 11;
    std::int32_t monthStart = yearStart + kTables.monthEnd[10] + (leap ? kDay : 0);
    for (int m = 0; m <= 10; ++m) {
        const std::int32_t end = yearStart + kTables.monthEnd[m] + ((m >= 1 && leap) ? kDay : 0);
        if (end > t) {
            month = m;
            monthStart = yearStart;
            if (m >= 1) monthStart += kTables.monthEnd[m - 1];
            if (m >= 2 && leap) monthStart += kDay;
            break;
        }
    }
    std::int32_t rest = t - monthStart;
    date.tm_year = year;
    date.tm_mon = month;
    date.tm_mday = 1 + rest / kDay;
    rest %= kDay;
    date.tm_hour = rest / 3600;
    rest %= 3600;
    date.tm_min = rest / 60;
    date.tm_sec = rest % 60;
    return true;
}

std::int32_t ParseLogDateTime(std::string_view text) {
    auto part = [&](std::size_t from, std::size_t to) -> std::string_view {
        if (from >= text.size()) return {};
        if (to > text.size()) to = text.size();
        return text.substr(from, to - from);
    };
    std::tm date{};
    date.tm_year = CAtoi(part(1, 4)) + 100;
    const std::size_t slash = text.size() > 6 ? text.find('/', 6) : std::string_view::npos;
    date.tm_mon = CAtoi(part(5, slash)) - 1;
    std::size_t pos = slash == std::string_view::npos ? text.size() : slash + 1;
    const std::size_t blank = text.find(' ', pos);
    date.tm_mday = CAtoi(part(pos, blank));
    pos = blank == std::string_view::npos ? text.size() : blank + 1;
    int* const timeFields[3] = {&date.tm_hour, &date.tm_min, &date.tm_sec};
    for (int* field : timeFields) {
        const std::size_t colon = text.find(':', pos);
        *field = CAtoi(part(pos, colon));
        pos = colon == std::string_view::npos ? text.size() : colon + 1;
    }
    return DateToSeconds(date);
}

std::string FormatRangeDate(std::int32_t seconds) {
    std::tm date{};
    if (!SecondsToDate(seconds, date)) return "-"; // the unknown time, or a damaged value
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    return buf;
}

} // namespace quarn
