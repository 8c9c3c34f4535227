// The location of an address from the geolocation look-up or the range file.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "clickpath/VisitorLocation.h"
#include "platform/Bytes.h"

namespace quarn {
namespace {

struct Range {
    std::uint32_t first, last;
    std::int32_t city, region, org;
};

void WriteRanges(const std::filesystem::path& file, const std::vector<Range>& ranges,
                 std::size_t extraBytes = 0) {
    std::string bytes;
    for (const Range& r : ranges) {
        unsigned char b[20];
        le::PutU32(b, r.first);
        le::PutU32(b + 4, r.last);
        le::PutI32(b + 8, r.city);
        le::PutI32(b + 12, r.region);
        le::PutI32(b + 16, r.org);
        bytes.append(reinterpret_cast<char*>(b), 20);
    }
    bytes.append(extraBytes, '\x7f');
    std::ofstream(file, std::ios::binary) << bytes;
}

constexpr std::uint32_t Ip(int a, int b, int c, int d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | std::uint32_t(d);
}

TEST(VisitorLocation, RangesBoundsGapsAndTables) {
    test::TempDir dir;
    const auto file = dir.path() / "cities.DAT";
    const std::vector<std::string> cities = {"", "Antony", "Paris", "N/A"};
    VisitorLocationSources sources;
    sources.rangeFile = file;
    sources.cities = &cities;
    sources.organisation = [](std::int32_t n) { return n == 1 ? std::string("Acme") : std::string(); };
    struct Case {
        const char* name;
        std::vector<Range> ranges;
        const char* address;
        bool found;
        std::string city, region, org;
    };
    const std::vector<Range> five = {{Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), 1, 1, 1},
                                     {Ip(2, 0, 0, 0), Ip(2, 0, 0, 255), 2, 10, 0},
                                     {Ip(3, 0, 0, 0), Ip(3, 0, 0, 255), 3, 10, 0},
                                     {Ip(4, 0, 0, 0), Ip(4, 0, 0, 255), 99, 2, 7},
                                     {Ip(5, 0, 0, 0), Ip(5, 0, 0, 255), 2, 999, 0}};
    const Case cases[] = {
        {"first address", five, "1.0.0.0", true, "Antony", "Ile-de-France", "Acme"},
        {"last address", five, "1.0.0.255", true, "Antony", "Ile-de-France", "Acme"},
        {"region N/A", five, "2.0.0.7", true, "Paris", "", ""},
        {"both N/A", five, "3.0.0.1", false, "N/A", "N/A", ""},
        {"city out of table", five, "4.0.0.1", true, "", "Rhone-Alpes", ""},
        {"region out of table", five, "5.0.0.9", true, "Paris", "", ""},
        {"gap", five, "1.0.1.0", false, "", "", ""},
        {"below all", five, "0.0.0.1", false, "", "", ""},
        {"one record",
         {{Ip(9, 0, 0, 0), Ip(9, 0, 0, 9), 2, 1, 0}},
         "9.0.0.5",
         true,
         "Paris",
         "Ile-de-France",
         ""},
        {"no address", five, "not-an-address", false, "", "", ""},
    };
    for (const Case& c : cases) {
        WriteRanges(file, c.ranges);
        std::string city, region, org;
        EXPECT_EQ(LookupVisitorLocation(c.address, city, region, org, sources), c.found) << c.name;
        EXPECT_EQ(city, c.city) << c.name;
        EXPECT_EQ(region, c.region) << c.name;
        EXPECT_EQ(org, c.org) << c.name;
    }
    // A file shorter than one record, and one whose last record is cut, answer nothing past it.
    WriteRanges(file, {}, 7);
    std::string city, region, org;
    EXPECT_FALSE(LookupVisitorLocation("1.0.0.1", city, region, org, sources));
    WriteRanges(file, five, 13);
    EXPECT_TRUE(LookupVisitorLocation("5.0.0.1", city, region, org, sources));
    // The file stays as it was: it is opened for reading only.
    const auto before = std::filesystem::last_write_time(file);
    LookupVisitorLocation("1.0.0.1", city, region, org, sources);
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
}

TEST(VisitorLocation, GeoIpFirstAndNoNames) {
    test::TempDir dir;
    int geoCalls = 0;
    VisitorLocationSources sources;
    sources.geoIp = [&](std::string_view, std::string& city, std::string& region, std::string&) {
        ++geoCalls;
        city = "Lyon";
        region = "Rhone-Alpes";
    };
    sources.rangeFile = dir.path() / "missing.DAT";
    std::string city, region, org;
    EXPECT_TRUE(LookupVisitorLocation("1.2.3.4", city, region, org, sources));
    EXPECT_EQ(city, "Lyon");
    EXPECT_EQ(geoCalls, 1);
    sources.geoIp = nullptr;
    std::string c2, r2, o2;
    EXPECT_FALSE(LookupVisitorLocation("1.2.3.4", c2, r2, o2, sources)); // no names loaded, no file
}

} // namespace
} // namespace quarn
