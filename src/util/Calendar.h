// The system's calendar: 32-bit seconds from 1992-01-01 00:00:00 over the 40 years 1992-2031
// (no time zone; the year 2000 spans 365 days in the year table), the row date-time parser and
// the reader of a store's DATE_RANGE.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr std::int32_t kUnknownTime = -1;
inline constexpr int kCalendarYears = 40;
inline constexpr int kCalendarFirstYear = 92; // years since 1900
inline constexpr int kCalendarLastYear = 131;

struct CalendarTables {
    std::int32_t yearStart[kCalendarYears]; // calendar time of 1 January of 1992 + i
    std::int32_t monthEnd[11];              // seconds to the end of January..November, common year
};
// The tables (constant, built at compile time).
const CalendarTables& BuildCalendarTables();
// The last second the calendar covers (2031-12-31 23:59:59).
std::int32_t LastCalendarSecond();

// Reads tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year only. 0 when the year or the month is
// negative; kUnknownTime for a year outside 1992-2031 or a result outside the calendar.
std::int32_t DateToSeconds(const std::tm& date);
// Writes the same six fields only. False (fields set to 1992-01-01 00:00:00) for a time outside
// the calendar, kUnknownTime included.
bool SecondsToDate(std::int32_t seconds, std::tm& date);
// The tm_hour SecondsToDate gives, without the date (every year and month starts at midnight).
inline int CalendarHour(std::int32_t seconds) {
    return seconds < 0 || seconds > LastCalendarSecond() ? 0 : seconds % 86400 / 3600;
}

// "YYYY/MM/DD hh:mm:ss" as report rows show it (the year read as 2000 + its last three digits).
std::int32_t ParseLogDateTime(std::string_view text);

// "%d/%d/%d" (year, month 1 to 12, day, no leading zeros) of a calendar time; "-" for a time
// outside the calendar.
std::string FormatRangeDate(std::int32_t seconds);

} // namespace quarn
