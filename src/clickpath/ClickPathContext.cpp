#include "clickpath/ClickPathContext.h"

#include "util/ClientAddress.h"
#include "visitors/ZoneManager.h"

namespace quarn {

VisitorPlace VisitorPlaceOf(const ClickPathContext& c, const std::string& address) {
    VisitorPlace place;
    const bool ipv6 = address.find(':') != std::string::npos || address == "IPV6";
    if (c.countries) place.country = c.countries->FindZone(address, ipv6);
    std::string zone;
    bool zoneKnown = false;
    if (c.customZones && c.customZones->EntryCount() > 0) {
        zone = c.customZones->FindZone(address, ipv6);
        if (zone != "UNRESOLVED") {
            zoneKnown = true;
            place.country += " (" + zone + ")";
        }
    }
    if (!c.location) return place;
    std::string lookup = address;
    if (ipv6) {
        std::uint32_t number = 0;
        lookup.clear();
        ParseClientAddress(address, number, lookup, 0);
        if (lookup.empty()) return place;
    }
    std::string city, region, org;
    c.location(lookup, city, region, org);
    if (!city.empty() && (!zoneKnown || zone == region)) {
        std::string country = c.countries ? c.countries->FindZone(address, ipv6) : std::string();
        place.country = country + " (" + city + " , " + region + ")";
        place.organisation = org;
        place.organisationShown = true;
    } else if (org.size() > 1 && org != "N/A") {
        place.organisation = org;
        place.organisationShown = true;
    }
    return place;
}

} // namespace quarn
