// How the dates of a log are written, as detected on its first data line.
#pragma once

namespace quarn {

enum DateOrderCode : int {
    kDateNotADate = -1,
    kDateDayMonthNameYearTime = 1, // 10/Oct/2011:13:55:36 (NCSA)
    kDateDayMonthNameYear = 2,     // day/month name/year, no ':' after it
    kDateYearDayMonth = 4,
    kDateYearMonthDay = 8,
    kDateAmbiguousYearLast = 16, // day and month both <= 12, four-digit year last; asked
    kDateMonthDayYear = 32,
    kDateDayMonthYear = 64,
    kDateAmbiguousYearFirst = 128, // year first, month and day both <= 12; asked
    kDateAmbiguousShortYear = 256, // two-digit year last, both parts <= 12; asked
    kDateMonthDayShortYear = 512,
    kDateDayMonthShortYear = 1024,
};

} // namespace quarn
