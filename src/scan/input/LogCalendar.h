// The system calendar's seconds of a broken-down record time (from 1992-01-01, the year 2000
// taken as 365 days in the year table and as a leap year in the month arithmetic). Kept
// here until the store's calendar is available to this layer.
#pragma once

#include <cstdint>
#include <ctime>

namespace quarn {

std::int32_t LogDateToSeconds(const std::tm& t);

} // namespace quarn
