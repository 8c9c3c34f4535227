#include "scan/input/LogCalendar.h"

#include <array>

namespace quarn {

namespace {

struct Tables {
    std::array<std::int64_t, 40> yearStart{};
    std::array<std::int64_t, 11> monthEnd{};
    Tables() {
        for (int i = 1; i < 40; ++i) {
            int prev = 1992 + i - 1;
            yearStart[i] = yearStart[i - 1] + 31536000 + ((prev % 4 == 0 && prev != 2000) ? 86400 : 0);
        }
        const int days[11] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        for (int m = 0; m < 11; ++m) monthEnd[m] = static_cast<std::int64_t>(days[m]) * 86400;
    }
};

const Tables& T() {
    static const Tables t;
    return t;
}

} // namespace

std::int32_t LogDateToSeconds(const std::tm& t) {
    if (t.tm_year < 0 || t.tm_mon < 0) return 0;
    int i = t.tm_year - 92;
    // Outside the calendar's 40 years the nearest year is used.
    i = i < 0 ? 0 : i > 39 ? 39 : i;
    std::int64_t s = T().yearStart[i];
    int mon = t.tm_mon > 11 ? 11 : t.tm_mon;
    if (mon > 0) s += T().monthEnd[mon - 1];
    if (t.tm_year % 4 == 0 && mon > 1) s += 86400;
    s += static_cast<std::int64_t>(t.tm_mday - 1) * 86400 + static_cast<std::int64_t>(t.tm_hour) * 3600 +
         static_cast<std::int64_t>(t.tm_min) * 60 + t.tm_sec;
    return static_cast<std::int32_t>(s);
}

} // namespace quarn
