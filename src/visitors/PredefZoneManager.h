// The predefined zones: the regions of Canada, France and Belgium ("Ca-", "Fr-", "Be-" followed
// by the region name) as the geolocation city database places an address.
#pragma once

#include <string>
#include <string_view>

#include "visitors/GeoIpDatabases.h"
#include "visitors/ZoneManager.h"

namespace quarn {

class PredefZoneManager : public ZoneManager {
  public:
    // The databases must outlive the manager; their city database may be opened later.
    explicit PredefZoneManager(const GeoIpDatabases& databases);

    // "UNRESOLVED" when the city database is closed, has no record, places the address outside
    // the three countries, or gives no region name.
    const std::string& FindZone(std::string_view address, bool ipv6, int reserved = 0) const override;
    const std::string& FindZoneByNumber(std::uint32_t address) const override;
    // The number of zone names while the city database is open, else 0.
    std::size_t EntryCount() const override;

  private:
    const GeoIpDatabases& databases_;
};

// The ISO code of the country a predefined zone name belongs to ("Fr-Bretagne" -> "FR"); empty
// for a name without one of the three prefixes.
std::string_view PredefZoneCountryCode(std::string_view zoneName);

} // namespace quarn
