// Checks and conversions of what users type for address ranges and dates.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarn {

// True when text is a dotted IPv4 address ("10.0.0.1") or a template that ends with a
// wildcard group ("192.11.134.*", "192.11.*"); every number at most 255; leading blanks and
// trailing blanks are allowed. out: the address as a number, first part in the highest byte;
// a wildcard group and the groups after it count 0 (the low end of the range).
bool ParseIpTemplate(std::string_view text, std::int32_t& out);

// True when text is a date "YYYY/MM/DD" (any one-character separators, 8 to 10 characters,
// month 1 to 12, day 0 to 31; a year after 2030 reads as 2030) that the calendar can hold.
// out: the calendar seconds of that day at 00:00:00 (day 0 is the day before the first).
bool ParseDateYMD(std::string_view text, std::int32_t& out);

} // namespace quarn
