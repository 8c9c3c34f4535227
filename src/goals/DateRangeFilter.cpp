#include "goals/DateRangeFilter.h"

#include <cstdio>

#include "goals/TypedRangeAndDateChecks.h"

namespace quarn {

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

namespace {

std::string DateText(const DateHour& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%2.2d/%2.2d", d.year, d.month, d.day);
    return text;
}

} // namespace

bool BuildDateRangeFilter(const DateHour& first, const DateHour& last, GlobalFilter& filter,
                          std::string& message) {
    GlobalFilter f;
    f.status = false;
    f.type = kFilterDateRange;
    f.target_str1 = DateText(first);
    f.target_str2 = DateText(last);
    std::int32_t start = 0, end = 0;
    if (first.day > DaysInMonth(first.year, first.month) || last.day > DaysInMonth(last.year, last.month) ||
        !ParseDateYMD(f.target_str1, start) || !ParseDateYMD(f.target_str2, end)) {
        message = "The calendar cannot hold the dates that you chose";
        return false;
    }
    f.target_long1 = start + first.hour * 3600;
    f.target_long2 = end + last.hour * 3600 - 1;
    if (f.target_long2 < f.target_long1) {
        message = "The last date and time must come after the first date and time";
        return false;
    }
    filter = std::move(f);
    message.clear();
    return true;
}

const char* FilterModeText(const GlobalFilter& filter) { return filter.status ? "Exclude" : "Include"; }

std::string_view DateFilterListTypeName(std::int16_t type) {
    // The list names the types up to 29; the later ones have no name here.
    return type > 29 ? std::string_view() : GlobalFilterTypeName(type);
}

std::string FilterTargetText(const GlobalFilter& filter) {
    switch (filter.type) {
    case kFilterVisitorFileKinds:
    case kFilterHitFileKinds:
        switch (filter.target_long1) {
        case 0:
            return "Pages";
        case 1:
            return "Files";
        case 2:
            return "Resources";
        default:
            return {};
        }
    case kFilterHours: {
        char text[64];
        std::snprintf(text, sizeof text, "From %2.2ld:00 to %2.2ld:00",
                      static_cast<long>(filter.target_long1), static_cast<long>(filter.target_long2));
        return text;
    }
    default:
        if (!HasFilterText(filter.target_str2)) return filter.target_str1;
        return "From:" + filter.target_str1 + " to:" + filter.target_str2;
    }
}

} // namespace quarn
