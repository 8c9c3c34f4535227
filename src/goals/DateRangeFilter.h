// The date-and-hour filter of the next scan as the date filter dialog builds it, and the texts
// of the project's filters in its list.
#pragma once

#include <string>
#include <string_view>

#include "goals/GlobalFilter.h"

namespace quarn {

// Days of a month (1 to 12) of a year of the Gregorian calendar.
int DaysInMonth(int year, int month);

// One end of the range: a day and an hour (0 to 23).
struct DateHour {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
};

// The including type-5 filter from first to one second before last: texts "YYYY/MM/DD",
// numbers in calendar seconds. False with message when a date is outside the calendar or the
// range would end before it begins.
bool BuildDateRangeFilter(const DateHour& first, const DateHour& last, GlobalFilter& filter,
                          std::string& message);

// The filter list's texts: "Exclude" or "Include"; the type's name ("" for a type the list
// does not name); the target ("Pages", "From 08:00 to 17:00", "From:a to:b" ...).
const char* FilterModeText(const GlobalFilter& filter);
std::string_view DateFilterListTypeName(std::int16_t type);
std::string FilterTargetText(const GlobalFilter& filter);

} // namespace quarn
