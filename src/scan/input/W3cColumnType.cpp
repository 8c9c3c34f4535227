#include "scan/input/W3cColumnType.h"

namespace quarn {

int W3cColumnId(std::string_view name) {
    static const struct {
        std::string_view name;
        int id;
    } kColumns[] = {
        {"c-ip", kColClientIp},
        {"cs-username", kColUserName},
        {"cs-uri-stem", kColUriStem},
        {"sc-status", kColStatus},
        {"sc-bytes", kColBytesSent},
        {"cs(Referer)", kColReferrer},
        {"cs(Referrer)", kColReferrer},
        {"cs(User-Agent)", kColUserAgent},
        {"cs(Cookie)", kColCookie},
        {"date", kColDate},
        {"time", kColTime},
        {"cs-method", kColMethod},
        {"cs-uri-query", kColUriQuery},
        {"cs-host", kColHost},
        {"cs-bytes", kColBytesReceived},
        {"s-ip", kColServerIp},
    };
    for (const auto& c : kColumns)
        if (c.name == name) return c.id;
    return -1;
}

} // namespace quarn
