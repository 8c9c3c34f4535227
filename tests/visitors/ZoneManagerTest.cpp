// Countries, custom zones, predefined zones and the city, region and organisation look-up, on
// small GeoIP databases the test builds with Debian's generators, and on imported ranges.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "visitors/CountryManager.h"
#include "visitors/CustomZoneManager.h"
#include "visitors/GeoIpDatabases.h"
#include "visitors/PredefZoneManager.h"

extern char** environ;

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr char kGenerator[] = "/usr/lib/geoip/geoip-generator";
constexpr char kAsnGenerator[] = "/usr/lib/geoip/geoip-generator-asn";

bool RunTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Country ranges in the legacy CSV form the generator reads.
constexpr char kCountriesV4[] =
    "\"1.0.0.0\",\"1.0.0.255\",\"16777216\",\"16777471\",\"AU\",\"Australia\"\n"
    "\"8.8.8.0\",\"8.8.8.255\",\"134744064\",\"134744319\",\"US\",\"United States\"\n"
    "\"193.0.0.0\",\"193.0.7.255\",\"3238002688\",\"3238004735\",\"FR\",\"France\"\n";
constexpr char kCountriesV6[] =
    "\"2001:200::\", \"2001:200:ffff:ffff:ffff:ffff:ffff:ffff\", \"42540528726795050063891204319802818560\", "
    "\"42540528806023212578155541913346768895\", \"JP\", \"Japan\"\n";
// City blocks: the generator never finds its first block, so that one is a dummy.
constexpr char kCityBlocks[] = "made by the test\nstartIpNum,endIpNum,locId\n"
                               "0,255,1\n"
                               "16777216,16777471,2\n"     // 1.0.0.0/24 Berlin
                               "3238002688,3238004735,3\n" // 193.0.0.0 - 193.0.7.255 Paris
                               "3232235520,3232235775,4\n" // 192.168.0.0/24 Montreal
                               "167772160,167772415,5\n"   // 10.0.0.0/24 Brussels
                               "167772416,167772671,6\n";  // 10.0.1.0/24 a record without city or region
constexpr char kCityLocations[] =
    "made by the test\nlocId,country,region,city,postalCode,latitude,longitude,metroCode,areaCode\n"
    "1,\"US\",\"CA\",\"Dummy\",\"\",0,0,,\n"
    "2,\"DE\",\"16\",\"Berlin\",\"10115\",52.5167,13.4000,,\n"
    "3,\"FR\",\"A8\",\"Paris\",\"75001\",48.86,2.35,,\n"
    "4,\"CA\",\"QC\",\"Montreal\",\"\",45.5,-73.6,,\n"
    "5,\"BE\",\"11\",\"Bruxelles\",\"\",50.8,4.3,,\n"
    "6,\"US\",\"\",\"\",\"\",38,-97,,\n";
// Organisation ranges: unquoted integer bounds.
constexpr char kAsn[] =
    "16777216,16777471,\"AS13335 Example One\"\n3238002688,3238004735,\"AS3333 Example Two\"\n";

class GeoFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(kGenerator) || !fs::exists(kAsnGenerator)) {
            GTEST_SKIP() << "geoip-bin's generators are not installed";
        }
        db_ = dir_.path() / "db";
        fs::create_directories(db_);
        const fs::path v4 = dir_.Write("countries.csv", kCountriesV4);
        const fs::path v6 = dir_.Write("countries6.csv", kCountriesV6);
        const fs::path blocks = dir_.Write("blocks.csv", kCityBlocks);
        const fs::path locations = dir_.Write("locations.csv", kCityLocations);
        const fs::path asn = dir_.Write("asn.csv", kAsn);
        ASSERT_TRUE(
            RunTool({kGenerator, "-4", "-i", "test", "-o", (db_ / "GeoIP.dat").string(), v4.string()}));
        ASSERT_TRUE(
            RunTool({kGenerator, "-6", "-i", "test", "-o", (db_ / "GeoIPv6.dat").string(), v6.string()}));
        ASSERT_TRUE(RunTool({kGenerator, "-t", "GEOIP_CITY_EDITION_REV1", "-l", locations.string(), "-i",
                             "test", "-o", (db_ / "GeoLiteCity.dat").string(), blocks.string()}));
        ASSERT_TRUE(
            RunTool({kAsnGenerator, "-i", "test", "-o", (db_ / "GeoIPOrg.dat").string(), asn.string()}));
    }

    TempDir dir_;
    fs::path db_;
};

TEST_F(GeoFixture, CountriesFromTheDatabaseAndImportedRangesOverIt) {
    CountryManager countries;
    ASSERT_TRUE(countries.Open(dir_.path()));
    EXPECT_FALSE(countries.IsMissing());
    EXPECT_EQ(countries.Databases().Country()->Path(),
              db_ / "GeoIP.dat"); // the "db" folder before the system's
    EXPECT_TRUE(countries.HasName("FRANCE"));
    EXPECT_EQ(countries.CodeOfName("UNITED STATES"), "US");

    const std::string imports =
        dir_.Write("import.txt",
                   "Germany,8.8.8.0-8.8.8.127\n"
                   "\"9.9.9.0\",\"9.9.9.255\",\"151587072\",\"151587327\",\"CH\",\"Switzerland\"\n"
                   "BE;193.0.4.*\n"
                   "\n"
                   "not a range line\n")
            .string();
    struct Case {
        const char* address;
        bool ipv6;
        const char* before;
        const char* after;
    } cases[] = {
        {"8.8.8.8", false, "UNITED STATES", "GERMANY"},
        {"8.8.8.200", false, "UNITED STATES", "UNITED STATES"},
        {"1.0.0.1", false, "AUSTRALIA", "AUSTRALIA"},
        {"193.0.6.1", false, "FRANCE", "FRANCE"},
        {"193.0.4.9", false, "FRANCE", "BELGIUM"},
        {"9.9.9.9", false, "UNRESOLVED", "SWITZERLAND"},
        {"127.0.0.1", false, "UNRESOLVED", "UNRESOLVED"},
        {"::ffff:8.8.8.8", true, "UNITED STATES", "GERMANY"},
        {"2001:200::1", true, "JAPAN", "JAPAN"},
        {"2001:201::1", true, "UNRESOLVED", "UNRESOLVED"},
        {"not an address", false, "UNRESOLVED", "UNRESOLVED"},
        {"", false, "UNRESOLVED", "UNRESOLVED"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countries.FindZone(c.address, c.ipv6), c.before) << c.address;
    }
    const RangeImportResult result = countries.ImportRanges(imports);
    EXPECT_TRUE(result.opened);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.ranges, 3);
    EXPECT_EQ(result.skipped, 1);
    EXPECT_EQ(result.firstSkippedLine, 5);
    for (const Case& c : cases) {
        EXPECT_EQ(countries.FindZone(c.address, c.ipv6), c.after) << c.address;
        EXPECT_EQ(countries.Lookup(c.address, c.ipv6), c.after) << c.address;
    }
    EXPECT_EQ(countries.CodeOfName("SWITZERLAND"), "CH");

    // The imported ranges are kept for the next start.
    CountryManager again;
    ASSERT_TRUE(again.Open(dir_.path()));
    for (const Case& c : cases) {
        EXPECT_EQ(again.FindZone(c.address, c.ipv6), c.after) << c.address;
    }
}

TEST_F(GeoFixture, FailedImportChangesNothing) {
    CountryManager countries;
    ASSERT_TRUE(countries.Open({db_}, dir_.path() / "blocked"));
    fs::create_directories(dir_.path() / "blocked" / "inside"); // the range file cannot be replaced
    const RangeImportResult result =
        countries.ImportRanges(dir_.Write("import.txt", "Germany,8.8.8.0-8.8.8.255\n"));
    EXPECT_EQ(result.ranges, 1);
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(countries.FindZone("8.8.8.8", false), "UNITED STATES");
    EXPECT_EQ(countries.ImportedRangeCount(), 0u);

    const RangeImportResult missing = countries.ImportRanges(dir_.path() / "no such file");
    EXPECT_FALSE(missing.opened);
}

TEST_F(GeoFixture, DamagedDatabasesAnswerNothingAndNeverCrash) {
    const std::string country = test::ReadFileBytes(db_ / "GeoIP.dat");
    const std::string city = test::ReadFileBytes(db_ / "GeoLiteCity.dat");
    const std::string org = test::ReadFileBytes(db_ / "GeoIPOrg.dat");
    std::string noise(4096, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 7919u + 13u) & 0xFF);
    }
    const std::string damages[] = {std::string(),
                                   noise,
                                   country.substr(0, country.size() / 2),
                                   country.substr(0, 40) + noise,
                                   city.substr(0, city.size() / 2),
                                   city.substr(0, 100) + noise + city.substr(city.size() - 100)};
    for (const std::string& bytes : damages) {
        TempDir bad;
        for (const char* name : {"GeoIP.dat", "GeoIPv6.dat", "GeoIPCity.dat", "GeoIPOrg.dat"}) {
            bad.Write(std::string("db/") + name, bytes);
        }
        bad.Write("db/GeoIPOrg.dat", org.substr(0, org.size() / 3));
        CountryManager countries;
        countries.Open({bad.path() / "db"}, bad.path() / "db" / kCountryRangeFileName);
        GeoIpDatabases geo;
        geo.OpenCityAndOrg(bad.path() / "db");
        PredefZoneManager zones(geo);
        for (const char* address :
             {"8.8.8.8", "1.0.0.9", "193.0.2.1", "255.255.255.255", "0.0.0.0", "2001:200::1"}) {
            const std::string& name =
                countries.FindZone(address, std::string_view(address).find(':') != std::string_view::npos);
            EXPECT_FALSE(name.empty()) << address;
            std::string c, r, o, cc;
            LookupVisitorGeoIp(address, c, r, o, cc, geo);
            EXPECT_FALSE(zones.FindZone(address, false).empty());
        }
    }
}

TEST(CountryManagerTest, NoDatabaseMeansMissingUntilAnImport) {
    TempDir dir;
    CountryManager countries;
    EXPECT_FALSE(countries.Open({dir.path() / "db"}, dir.path() / "db" / kCountryRangeFileName));
    EXPECT_TRUE(countries.IsMissing());
    EXPECT_EQ(countries.FindZone("8.8.8.8", false), "UNRESOLVED");
    const RangeImportResult result = countries.ImportRanges(dir.Write("c.txt", "United States 8.8.8.0/24\n"));
    EXPECT_TRUE(result.saved);
    EXPECT_FALSE(countries.IsMissing());
    EXPECT_EQ(countries.FindZone("8.8.8.8", false), "UNITED STATES");
    EXPECT_EQ(countries.CodeOfName("UNITED STATES"), "US");
    EXPECT_EQ(ImportedCountryName("fr", ""), "FRANCE");
    EXPECT_EQ(ImportedCountryName("Atlantis", ""), "ATLANTIS");
}

TEST(CountryManagerTest, DebianCountryDatabaseSmoke) {
    if (!fs::exists(fs::path(kSystemGeoIpFolder) / kCountryDatabaseName)) {
        GTEST_SKIP() << "geoip-database is not installed";
    }
    TempDir dir;
    CountryManager countries;
    ASSERT_TRUE(countries.Open(dir.path())); // nothing in the data folder: the system's folder
    EXPECT_EQ(countries.FindZone("8.8.8.8", false), "UNITED STATES");
    EXPECT_EQ(countries.FindZone("127.0.0.1", false), "UNRESOLVED");
    if (countries.Databases().CountryV6Open()) {
        EXPECT_EQ(countries.FindZone("2001:4860:4860::8888", true), "UNITED STATES");
    }
    // The system's files are mapped, a data folder's copy is read whole: both answer alike.
    const fs::path copy = dir.path() / "db";
    fs::create_directories(copy);
    for (const char* name : {kCountryDatabaseName, kCountryV6DatabaseName})
        if (fs::exists(fs::path(kSystemGeoIpFolder) / name))
            fs::copy_file(fs::path(kSystemGeoIpFolder) / name, copy / name);
    CountryManager loaded;
    ASSERT_TRUE(loaded.Open(dir.path()));
    for (const char* address :
         {"8.8.8.8", "81.2.69.160", "193.0.2.1", "203.0.113.9", "1.1.1.1", "255.255.255.255",
          "2001:4860:4860::8888", "2a00:1450::1", "2001:200::1", "::1", "fe80::1"}) {
        const bool v6 = std::string_view(address).find(':') != std::string_view::npos;
        EXPECT_EQ(countries.FindZone(address, v6), loaded.FindZone(address, v6)) << address;
    }
}

TEST(CustomZoneManagerTest, ImportedZonesKeepTheirNames) {
    TempDir dir;
    const fs::path file = dir.path() / kCustomZoneFileName;
    CustomZoneManager zones;
    ASSERT_TRUE(zones.Open(file));
    EXPECT_EQ(zones.EntryCount(), 0u);
    RangeImportResult r =
        zones.ImportRanges(dir.Write("z1.txt", "Head office,10.0.0.0-10.0.255.255\nLab\t10.0.5.*\n"));
    EXPECT_TRUE(r.saved);
    r = zones.ImportRanges(dir.Write("z2.txt", "10.0.5.7 Lab bench\n"));
    EXPECT_TRUE(r.saved);
    struct Case {
        const char* address;
        const char* zone;
    } cases[] = {
        {"10.0.0.1", "Head office"},   {"10.0.5.6", "Lab"},        {"10.0.5.7", "Lab bench"},
        {"10.0.6.1", "Head office"},   {"10.1.0.0", "UNRESOLVED"}, {"::ffff:10.0.5.7", "Lab bench"},
        {"2001:db8::1", "UNRESOLVED"},
    };
    CustomZoneManager again;
    ASSERT_TRUE(again.Open(file));
    for (const Case& c : cases) {
        EXPECT_EQ(zones.FindZone(c.address, false), c.zone) << c.address;
        EXPECT_EQ(again.FindZone(c.address, false), c.zone) << c.address;
    }
    EXPECT_TRUE(again.HasName("Lab bench"));
    EXPECT_FALSE(again.HasName("LAB BENCH"));
    EXPECT_GT(again.EntryCount(), 0u);
}

TEST_F(GeoFixture, CityRegionAndOrganisation) {
    GeoIpDatabases geo;
    ASSERT_TRUE(geo.OpenCityAndOrg(db_));
    EXPECT_TRUE(geo.OrgOpen());
    EXPECT_EQ(geo.City()->Path().filename(), "GeoLiteCity.dat");
    struct Case {
        const char* address;
        const char* city;
        const char* region;
        const char* org;
        const char* code;
        bool found;
    } cases[] = {
        {"1.0.0.9", "Berlin", "Berlin", "AS13335 Example One", "DE", true},
        {"193.0.2.1", "Paris", "Ile-de-France", "AS3333 Example Two", "FR", true},
        {"192.168.0.20", "Montreal", "Quebec", "keep", "CA", true},
        {"10.0.1.1", "N/A", "keep", "keep", "US", true},
        {"8.8.8.8", "keep", "keep", "keep", "keep", false},
        {"::ffff:1.0.0.9", "Berlin", "Berlin", "AS13335 Example One", "DE", true},
        {"2001:db8::1", "keep", "keep", "keep", "keep", false},
        {"junk", "keep", "keep", "keep", "keep", false},
    };
    for (const Case& c : cases) {
        std::string city = "keep", region = "keep", org = "keep", code = "keep";
        EXPECT_EQ(LookupVisitorGeoIp(c.address, city, region, org, code, geo), c.found) << c.address;
        EXPECT_EQ(city, c.city) << c.address;
        EXPECT_EQ(region, c.region) << c.address;
        EXPECT_EQ(org, c.org) << c.address;
        EXPECT_EQ(code, c.code) << c.address;
    }

    // Without the databases every output keeps its value.
    GeoIpDatabases none;
    EXPECT_FALSE(none.OpenCityAndOrg(dir_.path() / "empty"));
    std::string city = "keep", region = "keep", org = "keep", code = "keep";
    EXPECT_FALSE(LookupVisitorGeoIp("1.0.0.9", city, region, org, code, none));
    EXPECT_EQ(city + region + org + code, "keepkeepkeepkeep");
}

TEST_F(GeoFixture, CityDatabaseNamesAreTriedInOrder) {
    // The first existing name is the city database; a country file under that name is refused.
    fs::copy_file(db_ / "GeoIP.dat", db_ / "GeoIPCity.dat");
    GeoIpDatabases geo;
    EXPECT_FALSE(geo.OpenCityAndOrg(db_));
    fs::remove(db_ / "GeoIPCity.dat");
    fs::rename(db_ / "GeoLiteCity.dat", db_ / "GeoIPCity.DAT");
    EXPECT_TRUE(geo.OpenCityAndOrg(db_));
    EXPECT_EQ(geo.City()->Path().filename(), "GeoIPCity.DAT");
}

TEST_F(GeoFixture, PredefinedZonesNameRegionsOfThreeCountries) {
    GeoIpDatabases geo;
    PredefZoneManager closed(geo);
    EXPECT_EQ(closed.EntryCount(), 0u);
    EXPECT_EQ(closed.FindZone("193.0.2.1", false), "UNRESOLVED");

    ASSERT_TRUE(geo.OpenCityAndOrg(db_));
    PredefZoneManager zones(geo);
    EXPECT_GT(zones.EntryCount(), 0u);
    struct Case {
        const char* address;
        const char* zone;
    } cases[] = {
        {"193.0.2.1", "Fr-Ile-de-France"},
        {"192.168.0.20", "Ca-Quebec"},
        {"10.0.0.20", "Be-Brussels Hoofdstedelijk Gewest"},
        {"1.0.0.9", "UNRESOLVED"},  // Germany
        {"10.0.1.1", "UNRESOLVED"}, // no region
        {"8.8.8.8", "UNRESOLVED"},  // no record
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zones.FindZone(c.address, false), c.zone) << c.address;
        if (std::string(c.zone) != "UNRESOLVED") {
            EXPECT_TRUE(zones.HasName(c.zone)) << c.zone;
        }
    }
    EXPECT_EQ(PredefZoneCountryCode("Fr-Ile-de-France"), "FR");
    EXPECT_EQ(PredefZoneCountryCode("Be-Brussels Hoofdstedelijk Gewest"), "BE");
    EXPECT_EQ(PredefZoneCountryCode("Ca-Quebec"), "CA");
    EXPECT_EQ(PredefZoneCountryCode("France"), "");
    EXPECT_EQ(PredefZoneCountryCode("Fr-"), "");
}

} // namespace
} // namespace quarn
