#include "visitors/GeoIpDatabases.h"

#include <GeoIP.h>
#include <GeoIPCity.h>

#include <cstdlib>
#include <map>
#include <system_error>

#include "platform/AsciiText.h"
#include "visitors/ZoneManager.h"

namespace quarn {

namespace fs = std::filesystem;

std::unique_ptr<GeoIpFile> GeoIpFile::Open(const fs::path& file, int flags,
                                           std::initializer_list<int> editions) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return nullptr;
    }
    GeoIP* gi = GeoIP_open(file.c_str(), flags | GEOIP_SILENCE);
    if (gi == nullptr) {
        return nullptr;
    }
    const int edition = GeoIP_database_edition(gi);
    for (int e : editions) {
        if (e == edition) {
            return std::unique_ptr<GeoIpFile>(new GeoIpFile(gi, edition, file));
        }
    }
    GeoIP_delete(gi);
    return nullptr;
}

GeoIpFile::~GeoIpFile() { GeoIP_delete(gi_); }

GeoIpDatabases::~GeoIpDatabases() = default;

bool GeoIpDatabases::OpenCityAndOrg(const fs::path& dbFolder) {
    std::unique_ptr<GeoIpFile> city;
    for (const char* name : kCityDatabaseNames) {
        std::error_code ec;
        if (fs::exists(dbFolder / name, ec)) {
            city = GeoIpFile::Open(dbFolder / name, GEOIP_INDEX_CACHE,
                                   {GEOIP_CITY_EDITION_REV1, GEOIP_CITY_EDITION_REV0});
            break; // the first existing name is the city database, whether it opens or not
        }
    }
    auto org = GeoIpFile::Open(dbFolder / kOrgDatabaseName, GEOIP_INDEX_CACHE,
                               {GEOIP_ORG_EDITION, GEOIP_ASNUM_EDITION, GEOIP_ISP_EDITION});
    std::lock_guard lock(cityMutex_);
    city_ = std::move(city);
    org_ = std::move(org);
    return city_ != nullptr;
}

bool GeoIpDatabases::OpenCountries(const std::vector<fs::path>& folders) {
    country_.reset();
    countryV6_.reset();
    for (const fs::path& folder : folders) {
        // The package manager replaces the system's files by renaming new ones over them, never by
        // rewriting them in place, so they can be mapped: only the pages look-ups touch become
        // resident (about 2 of the 10 MB on a month of a busy site). A file of the data folder can be
        // rewritten by hand while a run maps it, so it is read whole, as before.
        const int cache =
            folder.lexically_normal() == fs::path(kSystemGeoIpFolder) ? GEOIP_MMAP_CACHE : GEOIP_MEMORY_CACHE;
        if (!country_) {
            country_ = GeoIpFile::Open(folder / kCountryDatabaseName, cache,
                                       {GEOIP_COUNTRY_EDITION, GEOIP_LARGE_COUNTRY_EDITION});
        }
        if (!countryV6_) {
            countryV6_ = GeoIpFile::Open(folder / kCountryV6DatabaseName, cache,
                                         {GEOIP_COUNTRY_EDITION_V6, GEOIP_LARGE_COUNTRY_EDITION_V6});
        }
    }
    return country_ != nullptr;
}

int GeoIpDatabases::CountryIdOf(std::uint32_t ipv4) const {
    if (!country_) {
        return 0;
    }
    GeoIPLookup gl{};
    const int id = GeoIP_id_by_ipnum_gl(country_->Handle(), ipv4, &gl);
    return id > 0 ? id : 0;
}

int GeoIpDatabases::CountryIdOfV6(std::string_view ipv6Text) const {
    if (!countryV6_ || ipv6Text.size() > 100) {
        return 0;
    }
    const std::string text(ipv6Text);
    GeoIPLookup gl{};
    const int id = GeoIP_id_by_addr_v6_gl(countryV6_->Handle(), text.c_str(), &gl);
    return id > 0 ? id : 0;
}

bool GeoIpDatabases::CityRecord(std::uint32_t ipv4, GeoCityRecord& out) const {
    std::lock_guard lock(cityMutex_);
    if (!city_) {
        return false;
    }
    GeoIPRecord* r = GeoIP_record_by_ipnum(city_->Handle(), ipv4);
    if (r == nullptr) {
        return false;
    }
    out.countryCode = r->country_code ? r->country_code : "";
    out.region = r->region ? r->region : "";
    out.city = r->city ? r->city : "";
    out.regionName = RegionNameOf(out.countryCode, out.region);
    GeoIPRecord_delete(r);
    return true;
}

bool GeoIpDatabases::OrgName(std::uint32_t ipv4, std::string& out) const {
    std::lock_guard lock(cityMutex_);
    if (!org_) {
        return false;
    }
    GeoIPLookup gl{};
    char* name = GeoIP_name_by_ipnum_gl(org_->Handle(), ipv4, &gl);
    if (name == nullptr) {
        return false;
    }
    out = name;
    std::free(name);
    return true;
}

namespace {

struct CountryTables {
    std::vector<std::pair<std::string, std::string>> all; // (name, code)
    std::map<std::string, std::string, std::less<>> nameByCode;
};

const CountryTables& Tables() {
    static const CountryTables tables = [] {
        CountryTables t;
        const unsigned n = GeoIP_num_countries();
        for (unsigned id = 1; id < n; ++id) {
            const char* code = GeoIP_code_by_id(static_cast<int>(id));
            const char* name = GeoIP_name_by_id(static_cast<int>(id));
            if (code == nullptr || name == nullptr || *code == '\0' || *name == '\0') {
                continue;
            }
            std::string upper = ToUpperAscii(name);
            if (t.nameByCode.emplace(code, upper).second) {
                t.all.emplace_back(std::move(upper), code);
            }
        }
        return t;
    }();
    return tables;
}

} // namespace

std::string_view CountryCodeOfId(int id) {
    if (id <= 0 || static_cast<unsigned>(id) >= GeoIP_num_countries()) {
        return {};
    }
    const char* code = GeoIP_code_by_id(id);
    return code ? std::string_view(code) : std::string_view();
}

const std::string& CountryNameOfCode(std::string_view isoCode) {
    static const std::string empty;
    if (isoCode.size() != 2) {
        return empty;
    }
    const char upper[2] = {AsciiUpper(isoCode[0]), AsciiUpper(isoCode[1])};
    const auto& byCode = Tables().nameByCode;
    auto it = byCode.find(std::string_view(upper, 2));
    return it == byCode.end() ? empty : it->second;
}

const std::vector<std::pair<std::string, std::string>>& AllCountryNames() { return Tables().all; }

std::string RegionNameOf(std::string_view countryCode, std::string_view regionCode) {
    if (countryCode.empty() || regionCode.empty() || countryCode.size() > 3 || regionCode.size() > 3) {
        return {};
    }
    const std::string cc(countryCode);
    const std::string rc(regionCode);
    const char* name = GeoIP_region_name_by_code(cc.c_str(), rc.c_str());
    return name ? std::string(name) : std::string();
}

std::vector<std::string> RegionNamesInCodeOrder(std::string_view countryCode) {
    // libGeoIP's region codes are two characters of digits and capitals.
    static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> names;
    for (char a : kChars) {
        for (char b : kChars) {
            const char code[2] = {a, b};
            std::string region = RegionNameOf(countryCode, std::string_view(code, 2));
            if (!region.empty()) names.push_back(std::move(region));
        }
    }
    return names;
}

bool LookupVisitorGeoIp(std::string_view address, std::string& city, std::string& region,
                        std::string& organisation, std::string& countryCode,
                        const GeoIpDatabases& databases) {
    std::uint32_t number = 0;
    if (!ZoneAddressNumber(address, false, number)) {
        return false;
    }
    GeoCityRecord record;
    const bool found = databases.CityRecord(number, record);
    if (found) {
        city = record.city.empty() ? "N/A" : record.city;
        if (!record.regionName.empty()) {
            region = record.regionName;
        }
        countryCode = record.countryCode.empty() ? "N/A" : record.countryCode;
    }
    std::string org;
    if (databases.OrgName(number, org)) {
        organisation = std::move(org);
    }
    return found;
}

} // namespace quarn
