// Ids of the "#Fields:" columns of IIS W3C extended logs, and the column list of a reader.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

enum W3cColumnType : int {
    kColClientIp = 0,       // "c-ip"
    kColUserName = 1,       // "cs-username"
    kColUriStem = 3,        // "cs-uri-stem"
    kColStatus = 4,         // "sc-status"
    kColBytesSent = 5,      // "sc-bytes"
    kColReferrer = 6,       // "cs(Referer)", "cs(Referrer)"
    kColUserAgent = 7,      // "cs(User-Agent)"
    kColCookie = 8,         // "cs(Cookie)"
    kColVirtualHost = 9,    // virtual-host field of a log without "#Fields:"
    kColDate = 10,          // "date"
    kColTime = 11,          // "time"
    kColMethod = 12,        // "cs-method"
    kColUriQuery = 13,      // "cs-uri-query"
    kColHost = 14,          // "cs-host"
    kColBytesReceived = 15, // "cs-bytes"
    kColServerIp = 16,      // "s-ip"
};

// (position in the line, W3cColumnType) in line order.
using W3cColumnList = std::vector<std::pair<int, int>>;

// The id of a "#Fields:" column name (exact, case-sensitive), or -1 for a name with no id.
int W3cColumnId(std::string_view name);

} // namespace quarn
