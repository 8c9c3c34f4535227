// The calendar seconds of a "YYYY/MM/DD" day at 00:00, for expected values.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "goals/InputParsers.h"

namespace quarn::test {

inline std::int32_t Day(const char* ymd) {
    std::int32_t s = 0;
    EXPECT_TRUE(ParseDateYMD(ymd, s)) << ymd;
    return s;
}

} // namespace quarn::test
