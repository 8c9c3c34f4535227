#include "ppc/ClickAbuseText.h"

#include <cstdio>
#include <ctime>

#include "store/Calendar.h"

namespace quarn {

std::string CsvField(std::string_view text)
{
    std::string out = "\"";
    if (!text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' || text.front() == '@'))
        out += '\'';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string CalendarTimeText(const char* format, std::int32_t seconds)
{
    std::tm t{};
    SecondsToDate(seconds, t);
    char buf[64];
    std::snprintf(buf, sizeof buf, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

} // namespace quarn
