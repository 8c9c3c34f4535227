// The geolocation databases read through libGeoIP: the country databases (IPv4 and IPv6) and
// the optional city and organisation databases of the data folder's "db" folder, with the
// look-ups the zone managers and LookupVisitorGeoIp make. Safe to share between threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

typedef struct GeoIPTag GeoIP;

namespace quarn {

// One open libGeoIP file.
class GeoIpFile {
public:
    // Null when the file is missing, cannot be opened, or is not of one of the editions.
    static std::unique_ptr<GeoIpFile> Open(const std::filesystem::path& file, int flags,
                                           std::initializer_list<int> editions);
    ~GeoIpFile();
    GeoIpFile(const GeoIpFile&) = delete;
    GeoIpFile& operator=(const GeoIpFile&) = delete;
    GeoIP* Handle() const { return gi_; }
    int Edition() const { return edition_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    GeoIpFile(GeoIP* gi, int edition, std::filesystem::path path)
        : gi_(gi), edition_(edition), path_(std::move(path)) {}
    GeoIP* gi_;
    int edition_;
    std::filesystem::path path_;
};

// The city database names, in the order they are tried.
inline constexpr const char* kCityDatabaseNames[] = {"GeoIPCity.dat", "GeoLiteCity.DAT", "GeoLiteCity.dat",
                                                     "GeoIPCity.DAT"};
inline constexpr char kOrgDatabaseName[] = "GeoIPOrg.dat";
inline constexpr char kCountryDatabaseName[] = "GeoIP.dat";
inline constexpr char kCountryV6DatabaseName[] = "GeoIPv6.dat";
// Where Debian's geoip-database puts the country databases.
inline constexpr char kSystemGeoIpFolder[] = "/usr/share/GeoIP";

// What the city database knows of an address.
struct GeoCityRecord {
    std::string countryCode;  // empty when the record has none
    std::string region;       // region code
    std::string regionName;   // empty when libGeoIP has no name for the code
    std::string city;
};

class GeoIpDatabases {
public:
    GeoIpDatabases() = default;
    ~GeoIpDatabases();
    GeoIpDatabases(const GeoIpDatabases&) = delete;
    GeoIpDatabases& operator=(const GeoIpDatabases&) = delete;

    // Opens the city and organisation databases of dbFolder (the data folder's "db" folder),
    // with the index cache: the first existing city name, then "GeoIPOrg.dat" (ORG or ASNUM
    // edition). Replaces what was open. Returns whether the city database is open.
    bool OpenCityAndOrg(const std::filesystem::path& dbFolder);
    // Opens the country databases: "GeoIP.dat" and "GeoIPv6.dat" of the first folder that holds
    // them (each found on its own). Returns whether an IPv4 country database is open.
    bool OpenCountries(const std::vector<std::filesystem::path>& folders);

    bool CityOpen() const { return city_ != nullptr; }
    bool OrgOpen() const { return org_ != nullptr; }
    bool CountryOpen() const { return country_ != nullptr; }
    bool CountryV6Open() const { return countryV6_ != nullptr; }
    const GeoIpFile* City() const { return city_.get(); }
    const GeoIpFile* Org() const { return org_.get(); }
    const GeoIpFile* Country() const { return country_.get(); }
    const GeoIpFile* CountryV6() const { return countryV6_.get(); }

    // libGeoIP's country id of an address (0 when the database does not know it or is closed).
    int CountryIdOf(std::uint32_t ipv4) const;
    int CountryIdOfV6(std::string_view ipv6Text) const;
    bool CityRecord(std::uint32_t ipv4, GeoCityRecord& out) const;
    bool OrgName(std::uint32_t ipv4, std::string& out) const;

private:
    std::unique_ptr<GeoIpFile> city_;
    std::unique_ptr<GeoIpFile> org_;
    std::unique_ptr<GeoIpFile> country_;
    std::unique_ptr<GeoIpFile> countryV6_;
    mutable std::mutex cityMutex_;
};

// libGeoIP's ISO code of a country id ("" for 0 or an unknown id).
std::string_view CountryCodeOfId(int id);
// The country's upper-case English name derived from its ISO code ("UNITED STATES"); empty for
// an unknown code.
const std::string& CountryNameOfCode(std::string_view isoCode);
// Every (upper-case name, ISO code) pair libGeoIP knows, id 0 left out.
const std::vector<std::pair<std::string, std::string>>& AllCountryNames();
// The region name of a country's region code ("" when libGeoIP has none).
std::string RegionNameOf(std::string_view countryCode, std::string_view regionCode);
// A country's region names in the order of their codes as text (digits before capitals), one
// entry per code that has a name (a name given to two codes appears twice).
std::vector<std::string> RegionNamesInCodeOrder(std::string_view countryCode);

// The geolocation look-up of a client address: when the city database has a record, city
// ("N/A" when none), region name and country code ("N/A" when missing); when the organisation
// database is open, its answer. Outputs without an answer keep their values. IPv6 addresses
// that carry no IPv4 address get no answer. Returns whether the city database had a record.
bool LookupVisitorGeoIp(std::string_view address, std::string& city, std::string& region, std::string& organisation,
                        std::string& countryCode, const GeoIpDatabases& databases);

} // namespace quarn
