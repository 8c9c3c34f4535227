#include "visitors/PredefZoneManager.h"

namespace quarn {

namespace {

struct Prefix {
    const char* code;
    const char* prefix;
};
constexpr Prefix kPrefixes[] = {{"CA", "Ca-"}, {"FR", "Fr-"}, {"BE", "Be-"}};

const char* PrefixOf(std::string_view code) {
    for (const Prefix& p : kPrefixes) {
        if (code == p.code) {
            return p.prefix;
        }
    }
    return nullptr;
}

} // namespace

PredefZoneManager::PredefZoneManager(const GeoIpDatabases& databases) : databases_(databases) {
    for (const Prefix& p : kPrefixes) {
        for (const std::string& region : RegionNamesInCodeOrder(p.code)) {
            names_.emplace(p.prefix + region, p.code);
        }
    }
}

const std::string& PredefZoneManager::FindZoneByNumber(std::uint32_t address) const {
    GeoCityRecord record;
    if (!databases_.CityRecord(address, record) || record.regionName.empty()) {
        return Unresolved();
    }
    const char* prefix = PrefixOf(record.countryCode);
    if (prefix == nullptr) {
        return Unresolved();
    }
    auto it = names_.find(prefix + record.regionName);
    return it == names_.end() ? Unresolved() : it->first;
}

const std::string& PredefZoneManager::FindZone(std::string_view address, bool ipv6, int) const {
    std::uint32_t number = 0;
    return ZoneAddressNumber(address, ipv6, number) ? FindZoneByNumber(number) : Unresolved();
}

std::size_t PredefZoneManager::EntryCount() const { return databases_.CityOpen() ? names_.size() : 0; }

std::string_view PredefZoneCountryCode(std::string_view zoneName) {
    for (const Prefix& p : kPrefixes) {
        if (zoneName.size() > 3 && zoneName.substr(0, 3) == p.prefix) {
            return p.code;
        }
    }
    return {};
}

} // namespace quarn
