// Text helpers shared by the sections of the click-abuse report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarn {

// One CSV field after RFC 4180: quoted, inner quotes doubled; a text a spreadsheet would take
// for a formula (leading '=', '+', '-' or '@') gets a leading apostrophe.
std::string CsvField(std::string_view text);

// "%d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d" of a calendar time.
std::string ClickTimeText(std::int32_t seconds);

} // namespace quarn
