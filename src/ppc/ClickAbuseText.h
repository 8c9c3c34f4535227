// Text helpers shared by the sections of the click-abuse report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarn {

// One CSV field after RFC 4180: quoted, inner quotes doubled; a text a spreadsheet would take
// for a formula (leading '=', '+', '-' or '@') gets a leading apostrophe.
std::string CsvField(std::string_view text);

// A calendar time by format, given year, month (1 to 12), day, hour, minute and second.
std::string CalendarTimeText(const char* format, std::int32_t seconds);
// "%d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d" of a calendar time.
inline std::string ClickTimeText(std::int32_t seconds) { return CalendarTimeText("%d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", seconds); }
// The same with the year in four digits.
inline std::string RowTimeText(std::int32_t seconds)
{
    return CalendarTimeText("%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", seconds);
}

} // namespace quarn
