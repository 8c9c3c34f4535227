// Imported address ranges: the import line forms, later ranges painting over earlier ones
// (checked against a plain model), and the range file with damaged lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TempDir.h"
#include "visitors/AddressRangeTable.h"

namespace quarn {
namespace {

using test::TempDir;

constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(AddressRangeTableTest, ImportLineForms) {
    struct Case {
        const char* line;
        const char* name; // null: refused
        std::uint32_t first;
        std::uint32_t last;
        const char* code;
    } cases[] = {
        {"Head office,10.0.0.0-10.0.255.255", "Head office", Ip(10, 0, 0, 0), Ip(10, 0, 255, 255), ""},
        {"10.0.0.0 - 10.0.255.255;Head office", "Head office", Ip(10, 0, 0, 0), Ip(10, 0, 255, 255), ""},
        {"Lab\t10.0.5.*", "Lab", Ip(10, 0, 5, 0), Ip(10, 0, 5, 255), ""},
        {"\"Lab\",\"10.0.5.1\",\"10.0.5.9\"", "Lab", Ip(10, 0, 5, 1), Ip(10, 0, 5, 9), ""},
        {"10.0.5.7 Lab bench", "Lab bench", Ip(10, 0, 5, 7), Ip(10, 0, 5, 7), ""},
        {"Zone 1.5 10.0.0.0/8", "Zone 1.5", Ip(10, 0, 0, 0), Ip(10, 255, 255, 255), ""},
        {"All,0.0.0.0/0", "All", 0, 0xFFFFFFFFu, ""},
        {"Wide,10.*", "Wide", Ip(10, 0, 0, 0), Ip(10, 255, 255, 255), ""},
        {"Reversed,10.0.0.9-10.0.0.1", "Reversed", Ip(10, 0, 0, 1), Ip(10, 0, 0, 9), ""},
        {"\"1.0.0.0\",\"1.0.0.255\",\"16777216\",\"16777471\",\"AU\",\"Australia\"", "Australia",
         Ip(1, 0, 0, 0), Ip(1, 0, 0, 255), "AU"},
        {"", nullptr, 0, 0, ""},
        {"   ", nullptr, 0, 0, ""},
        {"just a name", nullptr, 0, 0, ""},
        {"10.0.0.1-10.0.0.9", nullptr, 0, 0, ""},
        {"Bad,10.0.0.256", nullptr, 0, 0, ""},
        {"Bad,10.0.0.1/33", nullptr, 0, 0, ""},
        {"Bad,10.0.0", nullptr, 0, 0, ""},
        {"Two,names,10.0.0.1", nullptr, 0, 0, ""},
        {"Many,10.0.0.1,10.0.0.2,10.0.0.3", nullptr, 0, 0, ""},
        {",,,;;;\t\t", nullptr, 0, 0, ""},
    };
    for (const Case& c : cases) {
        std::string name = "x", code = "x";
        std::uint32_t first = 1, last = 1;
        const bool ok = ParseRangeImportLine(c.line, name, code, first, last);
        ASSERT_EQ(ok, c.name != nullptr) << c.line;
        if (ok) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(code, c.code) << c.line;
            EXPECT_EQ(first, c.first) << c.line;
            EXPECT_EQ(last, c.last) << c.line;
        }
    }
    // A line of any length is read whole and refused without harm.
    std::string name, code;
    std::uint32_t first = 0, last = 0;
    EXPECT_FALSE(ParseRangeImportLine(std::string(100000, '9') + "," + std::string(100000, '.'), name, code,
                                      first, last));
}

TEST(AddressRangeTableTest, LaterRangesPaintOverEarlierOnes) {
    // Ranges within a small window, checked address by address against a plain array.
    std::mt19937 random(12345);
    for (int round = 0; round < 50; ++round) {
        AddressRangeTable table;
        std::vector<int> model(64, -1);
        for (int paint = 0; paint < 12; ++paint) {
            std::uint32_t a = random() % 64;
            std::uint32_t b = random() % 64;
            table.Add(1000 + a, 1000 + b, std::to_string(paint));
            for (std::uint32_t x = std::min(a, b); x <= std::max(a, b); ++x) {
                model[x] = paint;
            }
        }
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::string* found = table.Find(1000 + x);
            if (model[x] < 0) {
                EXPECT_EQ(found, nullptr) << round << " " << x;
            } else {
                ASSERT_NE(found, nullptr) << round << " " << x;
                EXPECT_EQ(*found, std::to_string(model[x])) << round << " " << x;
            }
        }
        EXPECT_EQ(table.Find(999), nullptr);
        EXPECT_EQ(table.Find(1064), nullptr);
    }
    // The ends of the address space.
    AddressRangeTable ends;
    ends.Add(0, 0xFFFFFFFFu, "all");
    ends.Add(0xFFFFFFF0u, 0xFFFFFFFFu, "top");
    ends.Add(0, 0, "zero");
    EXPECT_EQ(*ends.Find(0), "zero");
    EXPECT_EQ(*ends.Find(1), "all");
    EXPECT_EQ(*ends.Find(0xFFFFFFFFu), "top");
    EXPECT_EQ(ends.SegmentCount(), 3u);
}

TEST(AddressRangeTableTest, RangeFileRoundTripAndDamagedLines) {
    TempDir dir;
    AddressRangeTable table;
    table.Add(Ip(10, 0, 0, 0), Ip(10, 0, 0, 255), "Name, with comma");
    table.Add(Ip(10, 0, 0, 16), Ip(10, 0, 0, 31), "Inner");
    ASSERT_TRUE(table.Save(dir.path() / "r.txt"));
    AddressRangeTable back;
    int bad = -1;
    ASSERT_TRUE(back.Load(dir.path() / "r.txt", &bad));
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(*back.Find(Ip(10, 0, 0, 1)), "Name, with comma");
    EXPECT_EQ(*back.Find(Ip(10, 0, 0, 20)), "Inner");
    EXPECT_EQ(*back.Find(Ip(10, 0, 0, 40)), "Name, with comma");

    const auto damaged =
        dir.Write("d.txt", "1,2\nx,5,Name\n9,3,Backwards\n99999999999,1,Big\n7,8,Good\n\n,,\n5,6,\n");
    AddressRangeTable loaded;
    ASSERT_TRUE(loaded.Load(damaged, &bad));
    EXPECT_EQ(bad, 6);
    EXPECT_EQ(loaded.SegmentCount(), 1u);
    EXPECT_EQ(*loaded.Find(7), "Good");

    AddressRangeTable missing;
    EXPECT_TRUE(missing.Load(dir.path() / "none.txt"));
    EXPECT_TRUE(missing.Empty());
}

} // namespace
} // namespace quarn
