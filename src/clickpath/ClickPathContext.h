// What the click-path windows read of the open project: the zone look-ups, the IPv6 address
// file, the location look-up, the page texts' settings and the reverse name look-up.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "clickpath/VisitorLines.h"
#include "util/PageAliases.h"
#include "visitors/ReverseDns.h"

namespace quarn {

class Ipv6RecordFile;
class ZoneManager;

struct ClickPathContext {
    const ZoneManager* countries = nullptr;
    const ZoneManager* customZones = nullptr;
    const Ipv6RecordFile* ipv6 = nullptr;
    VisitorLocationLookup location; // null while the city database is closed
    bool organisationDbOpen = false;
    bool unicode = false;
    bool aliasMode = false;
    const PageAliasMap* aliases = nullptr;
    std::int32_t currentReport = -1;
    std::filesystem::path commentsFile;       // empty: visitors cannot be commented
    std::filesystem::path usersDetailsFolder; // the users' details files; empty: no user ids shown
    NameResolver resolver = ResolveHostName;
    std::chrono::milliseconds dnsTimeout = kDefaultDnsTimeout;
};

// The country line and the organisation line of the one-visitor window for an address.
struct VisitorPlace {
    std::string country;
    std::string organisation;
    bool organisationShown = false; // false: the line keeps its text
};
VisitorPlace VisitorPlaceOf(const ClickPathContext& context, const std::string& address);

} // namespace quarn
