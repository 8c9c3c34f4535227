#include "util/ClientAddress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "util/IPV6sorter.h"

namespace quarn {
namespace {

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return a << 24 | b << 16 | c << 8 | d;
}

TEST(ClientAddress, ParseIpAddress) {
    struct Case {
        std::string text;
        std::uint32_t number;
        bool ok;
        const char* ipv6; // copied IPv6 text, or null when none
    } cases[] = {
        {"192.168.1.10", Ip(192, 168, 1, 10), true, nullptr},
        {"1.2.3", Ip(1, 2, 3, 0), false, nullptr},
        {"1..2.3.4", Ip(1, 2, 3, 4), true, nullptr},
        {"1.2.3.4.5", Ip(1, 2, 3, 9), false, nullptr}, // further parts are added unshifted
        {"2001:db8::1", 1, true, "2001:db8::1"},
        {"::1", 1, true, "::1"},
        {"12345", 0, false, nullptr},
        {"ip-81-56-12-7.example.com", Ip(81, 56, 12, 7), true, nullptr},
        {"host.example.com", 0, false, nullptr},
        {"dsl-1-2-3", 0, false, nullptr}, // a number at the very end is not counted
        {"", 0, false, nullptr},
        {std::string(200, '1'), 0, false, nullptr},
        {"1." + std::string(197, '2'), 0, false, nullptr}, // 199 characters: read, one part only
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        std::string ipv6 = "unchanged";
        const std::uint32_t n = ParseIpAddress(c.text, ok, ipv6);
        if (c.text.size() != 199) {
            EXPECT_EQ(n, c.number) << c.text;
        }
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(ipv6, c.ipv6 ? c.ipv6 : "unchanged") << c.text;
    }
}

TEST(ClientAddress, TextFormsOfIpv6) {
    struct Case {
        const char* text;
        bool isIpv6;
    } cases[] = {{"2001:db8::1", true}, {"::1", false}, {"a:b", true},
                 {"a:", false},         {":", false},   {"1.2.3.4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsIpv6Text(c.text), c.isIpv6) << c.text;

    EXPECT_EQ(ParseHexNumber("0db8"), 0x0db8);
    EXPECT_EQ(ParseHexNumber("xyzFFfe"), 0xFFFE);
    EXPECT_EQ(ParseHexNumber("12345"), 0x2345);
    EXPECT_EQ(ParseHexNumber(""), 0);
    EXPECT_EQ(ParseHexNumber("ab:"), 0);

    std::string s = "1";
    ComplementHexDigits(s, 4);
    EXPECT_EQ(s, "fffe");
    s = "3FFF";
    ComplementHexDigits(s, 4);
    EXPECT_EQ(s, "c000");
    s = "x9";
    ComplementHexDigits(s, 1);
    EXPECT_EQ(s, "x6");
}

TEST(ClientAddress, Ipv6CarryingAnIpv4AddressIsReducedToIt) {
    struct Case {
        const char* text;
        bool found;
        const char* ipv4;
    } cases[] = {
        {"::ffff:192.0.2.33", true, "192.0.2.33"},
        {"::FFFF:192.0.2.33", true, "192.0.2.33"},
        {"::ffff:c000:0221", true, "192.0.2.33"},
        {"::ffff:c000:", false, "192.0.0.0"},
        {"2002:c000:0221::1", true, "192.0.2.33"},
        {"2002:c000", false, ""},
        {"2001:0000:4136:e378:8000:63bf:3fff:fdd2", true, "192.0.2.45"},
        {"2001:db8::1", false, ""},
        {"::ffff:", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(ExtractIpv4FromIpv6(c.text, out), c.found) << c.text;
        EXPECT_EQ(out, c.ipv4) << c.text;
    }
}

TEST(ClientAddress, ParseClientAddressModes) {
    struct Case {
        const char* text;
        int mode;
        bool result;
        std::uint32_t number; // 7 = unchanged
        const char* out;      // "?" = unchanged
    } cases[] = {
        {"0:0:0:0:0:ffff:c000:0221", 0, true, Ip(192, 0, 2, 33), "192.0.2.33"},
        {"0:0:0:0:0:FFFF:c000:0221", 1, true, Ip(192, 0, 2, 33), "?"},
        {"::ffff:10.1.2.3", 0, true, 7, "10.1.2.3"},
        {"::ffff:10.1.2.3", 1, true, Ip(10, 1, 2, 3), "10.1.2.3"},
        {"2002:c000:0221::1", 1, true, Ip(192, 0, 2, 33), "?"},
        {"2001:0000:4136:e378:8000:63bf:3fff:fdd2", 0, true, Ip(192, 0, 2, 45), "192.0.2.45"},
        {"64:ff9b::192.0.2.1", 1, true, Ip(192, 0, 2, 1), "192.0.2.1"},
        {"64:ff9b::1.2", 0, false, 7, "?"},
        {"2001:db8::1", 0, false, 7, "?"},
    };
    for (const Case& c : cases) {
        std::uint32_t number = 7;
        std::string out = "?";
        EXPECT_EQ(ParseClientAddress(c.text, number, out, c.mode), c.result) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST(ClientAddress, ParseIpv6AddressGroups) {
    struct Case {
        const char* text;
        std::uint16_t groups[8];
    } cases[] = {
        {"2001:db8::1", {0x2001, 0x0db8, 0, 0, 0, 0, 0, 1}},
        {"::1", {0, 0, 0, 0, 0, 0, 0, 1}},
        {"2001:db8::", {0x2001, 0x0db8, 0, 0, 0, 0, 0, 0}},
        {"::ffff:1.2.3.4", {0, 0, 0, 0xffff, 1, 2, 3, 4}},
        {"1:2:3:4:5:6:7:8", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        // More groups than an address holds: the first eight, nothing written past them.
        {"1:2:3:4:5:6:7:8:9:a:b", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"::::::::::::::::::::", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::uint16_t g[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_TRUE(ParseIpv6Address(c.text, g));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(g[i], c.groups[i]) << c.text << " group " << i;
    }
    std::uint16_t g[8];
    ParseIpv6Address(std::string(5000, ':') + std::string(5000, '.'), g); // stays inside its parts
}

TEST(ClientAddress, FormatIpAddress) {
    std::string out;
    FormatIpAddress(out, Ip(192, 168, 1, 10), 0, nullptr);
    EXPECT_EQ(out, "192.168.1.10");
    FormatIpAddress(out, 0, 0, nullptr);
    EXPECT_EQ(out, "0.0.0.0");
    FormatIpAddress(out, 0xFFFFFFFF, 0x100, nullptr);
    EXPECT_EQ(out, "255.255.255.255");
    FormatIpAddress(out, 3, kIpv6AddressFlag, nullptr); // no document
    EXPECT_EQ(out, kUnresolvedIpv6);
}

std::string Record(const std::string& text) {
    std::string r = text.substr(0, kIpv6RecordSize - 1);
    r.resize(kIpv6RecordSize, '\0');
    return r;
}

TEST(Ipv6File, LookupReadsTheRecordOfTheNumber) {
    test::TempDir dir;
    Ipv6RecordFile file(dir.path());
    std::string out = "before";
    EXPECT_FALSE(LookupIpv6Address(&file, 1, out)); // no file yet
    EXPECT_EQ(out, kUnresolvedIpv6);

    dir.Write("ipv6", Record("2001:db8::1") + Record("2001:db8::2"));
    EXPECT_TRUE(LookupIpv6Address(&file, 2, out));
    EXPECT_EQ(out, "2001:db8::2");
    FormatIpAddress(out, 3, kIpv6AddressFlag, &file);
    EXPECT_EQ(out, kUnresolvedIpv6);
    EXPECT_FALSE(LookupIpv6Address(&file, 0, out));
    EXPECT_EQ(out, kUnresolvedIpv6);

    // The file grows during a scan: the cached records are read again.
    dir.Write("ipv6", Record("2001:db8::1") + Record("2001:db8::2") + Record("fe80::3") + "partial");
    FormatIpAddress(out, 3, kIpv6AddressFlag, &file);
    EXPECT_EQ(out, "fe80::3");
    EXPECT_FALSE(LookupIpv6Address(&file, 4, out)); // a torn last record is no record

    // Rewritten by a fresh scan to the same size: the new texts are read.
    dir.Write("ipv6", Record("1::a") + Record("1::b") + Record("1::c") + "partial");
    std::filesystem::last_write_time(dir / "ipv6",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    EXPECT_TRUE(LookupIpv6Address(&file, 1, out));
    EXPECT_EQ(out, "1::a");
}

TEST(Ipv6File, SorterContinuesTheNumberingOfAnExistingFile) {
    test::TempDir dir;
    dir.Write("ipv6", Record("2001:db8::1") + Record("2001:db8::2"));
    const std::string longText(70, 'a');
    {
        IPV6sorter sorter(dir.path());
        EXPECT_EQ(sorter.RecordCount(), 2u);
        EXPECT_EQ(sorter.GetOrAddNumber("2001:db8::2"), 2u);
        EXPECT_EQ(sorter.GetOrAddNumber("fe80::1"), 3u);
        EXPECT_EQ(sorter.GetOrAddNumber("fe80::2"), 4u);
        EXPECT_EQ(sorter.GetOrAddNumber("fe80::1"), 3u);
        EXPECT_EQ(sorter.GetOrAddNumber(longText), 5u);
        std::uint32_t n = 0;
        EXPECT_FALSE(sorter.GetNumber("fe80::9", n, false));
        EXPECT_TRUE(sorter.GetNumber("fe80::2", n, false));
        EXPECT_EQ(n, 4u);
        // Written before the stores that hold the numbers are closed, e.g. on cancel.
        EXPECT_TRUE(sorter.Flush());
        EXPECT_EQ(test::ReadFileBytes(dir / "ipv6").size(), 5 * kIpv6RecordSize);
        EXPECT_EQ(sorter.GetOrAddNumber("fe80::5"), 6u);
    } // the destructor appends the rest, once
    const std::string bytes = test::ReadFileBytes(dir / "ipv6");
    EXPECT_EQ(bytes, Record("2001:db8::1") + Record("2001:db8::2") + Record("fe80::1") + Record("fe80::2") +
                         Record(longText) + Record("fe80::5"));

    Ipv6RecordFile file(dir.path());
    std::string out;
    EXPECT_TRUE(LookupIpv6Address(&file, 4, out));
    EXPECT_EQ(out, "fe80::2");

    // A later run gives every known address its number again, the long one included.
    IPV6sorter again(dir.path());
    EXPECT_EQ(again.GetOrAddNumber(longText), 5u);
    EXPECT_EQ(again.GetOrAddNumber("fe80::5"), 6u);
    EXPECT_EQ(again.GetOrAddNumber("::7"), 7u);

    IPV6sorter lookUpOnly(dir.path(), false);
    EXPECT_EQ(lookUpOnly.GetOrAddNumber("::8"), 0u);
    EXPECT_EQ(lookUpOnly.GetOrAddNumber("fe80::1"), 3u);
}

TEST(Ipv6File, SorterStartsAFileAndKeepsRecordsWhenItCannotWrite) {
    test::TempDir dir;
    {
        IPV6sorter sorter(dir.path());
        EXPECT_EQ(sorter.GetOrAddNumber("::2"), 1u);
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "ipv6"), Record("::2"));

    IPV6sorter sorter(dir / "missing-folder");
    EXPECT_EQ(sorter.GetOrAddNumber("::3"), 1u);
    EXPECT_FALSE(sorter.Flush());
    std::filesystem::create_directory(dir / "missing-folder");
    EXPECT_TRUE(sorter.Flush()); // the pending record is written once the folder exists
    EXPECT_EQ(test::ReadFileBytes(dir / "missing-folder" / "ipv6"), Record("::3"));
}

} // namespace
} // namespace quarn
