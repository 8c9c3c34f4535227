// Calendar seconds of a local date and time (month 1-12), as the stores keep them: the one
// helper the fixtures state their visit and hit times with.
#pragma once

#include <cstdint>
#include <ctime>

#include "util/Calendar.h"

namespace quarn::test {

inline std::int32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return DateToSeconds(t);
}

} // namespace quarn::test
