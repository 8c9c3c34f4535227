#include "ppc/ClickAbuseReference.h"

#include <gtest/gtest.h>

#include "platform/Bytes.h"
#include "ppc/WebServiceLink.h"
#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

using test::ReadFileBytes;
using test::ScriptedMessages;
using test::TempDir;

TEST(SharedDialupRanges, BlocksThirdPartBoundsAndHostNames)
{
    SharedDialupRanges ranges;
    ranges.Load({"10.20", "10.30.10.0 10.30.20.255", "  172.16.5.1  ", "junk"});
    ranges.SetProviderDomain("dial.com");
    struct Case {
        const char* text;
        bool shared;
    } cases[] = {
        {"10.20.0.1", true},        {"10.20.255.9", true},     {"10.30.10.0", true},
        {"10.30.20.255", true},     {"10.30.9.255", false},    {"10.30.21.0", false},
        {"172.16.99.1", true},      {"10.21.1.1", false},      {"host.dial.com", true},
        {"h.dial.com", true},       {"ial.com", false},        {"host.other.com", false},
        {"::ffff:10.20.0.1", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ranges.Contains(c.text), c.shared) << c.text;

    SharedDialupRanges noDomain;
    EXPECT_FALSE(noDomain.Contains("host.dial.com"));
}

TEST(TranslatorRanges, FindsServiceLabel)
{
    TranslatorRanges ranges;
    ranges.Load({{"exact", "1", "2", 3, 3, 4, 4}, {"block", "8", "9", 13, 14, 0, 255}});
    std::string label = "stale";
    EXPECT_TRUE(ranges.Find("1.2.3.4", label));
    EXPECT_EQ(label, "exact");
    EXPECT_TRUE(ranges.Find("8.9.14.255", label));
    EXPECT_EQ(label, "block");
    for (const char* miss : {"1.2.3.5", "8.9.12.0", "8.10.13.0", "8.9.13", "fe80::1", "x.y.z.w"}) {
        EXPECT_FALSE(ranges.Find(miss, label)) << miss;
        EXPECT_TRUE(label.empty());
    }
}

TEST(ProxyLists, ListLinesAndTypeLines)
{
    ProxyAddresses out;
    for (const char* line : {"10.1.2*", "10.1.3.*", "fe80::*", "*", "", "9.9.9.9", "2001:db8::1"})
        AddProxyListLine(line, out);
    EXPECT_EQ(out.size(), 256u * 2 + 2);
    EXPECT_EQ(out.count("10.1.2.0") + out.count("10.1.2.255") + out.count("10.1.3.0") + out.count("10.1.3.255"), 4u);
    EXPECT_EQ(out.count("10.1.2.256"), 0u);
    EXPECT_EQ(out.at("9.9.9.9"), kUnknownProxyType);
    EXPECT_EQ(out.at("2001:db8::1"), kUnknownProxyType);

    struct Case {
        const char* line;
        bool ok;
        const char* address;
        std::int16_t type;
    } cases[] = {
        {"10.1.2.3", true, "10.1.2.3", 3},   {"10.1.2.3  1", true, "10.1.2.3", 1},
        {"10.1.2.3\t9 ", true, "10.1.2.3", 9}, {"host.name 1", false, "", 0},
        {"10.1.2 1", false, "", 0},          {"10.1.2.3 x", false, "", 0},
        {"", false, "", 0},                  {"::1 2", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string address;
        std::int16_t type = -7;
        EXPECT_EQ(ParseProxyTypeLine(c.line, address, type), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(type, c.type) << c.line;
        }
    }
}

std::string CustomProxies(std::int32_t a, std::int32_t b, std::int32_t c, int addresses)
{
    std::string bytes(16 + 4 * addresses, '\0');
    auto* p = reinterpret_cast<unsigned char*>(bytes.data());
    le::PutU32(p, static_cast<std::uint32_t>(a));
    le::PutU32(p + 4, static_cast<std::uint32_t>(b));
    le::PutU32(p + 8, static_cast<std::uint32_t>(c));
    for (int i = 0; i < addresses; ++i)
        le::PutU32(p + 16 + 4 * i, 0x0A000001u + static_cast<std::uint32_t>(i));
    return bytes;
}

TEST(ProxyLists, CustomFileTypesAndDamagedCounts)
{
    struct Case {
        std::int32_t a, b, c;
        int addresses;
        std::vector<std::int16_t> types;
    } cases[] = {
        {2, 1, 1, 5, {0, 0, 1, 2, 3}},
        {100, 100, 100, 2, {0, 0}},          // counts past the end are clamped
        {-5, 1, 0x7fffffff, 3, {1, 2, 2}},   // a negative count is none
        {0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auto decoded = DecodeCustomProxies(CustomProxies(c.a, c.b, c.c, c.addresses));
        std::vector<std::int16_t> types;
        for (const auto& e : decoded) types.push_back(e.second);
        EXPECT_EQ(types, c.types) << c.a << "," << c.b << "," << c.c;
    }
    EXPECT_EQ(DecodeCustomProxies(CustomProxies(1, 0, 0, 1)).at(0).first, "10.0.0.1");
    EXPECT_TRUE(DecodeCustomProxies(std::string(15, '\x01')).empty());
    // A trailing partial address is not read.
    EXPECT_EQ(DecodeCustomProxies(CustomProxies(0, 0, 0, 1) + "\x01\x02").size(), 1u);
}

TEST(ProxyLists, LoadsEveryFileAndRebuildsTheTypedList)
{
    TempDir dir;
    dir.Write(kCustomProxyFileName, CustomProxies(2, 1, 1, 5));
    ProxyAddresses out;
    // Without "proxies.lst" the typed list is still built and read.
    LoadProxyLists(dir.path(), 1000, out);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out.at("10.0.0.1"), 0);
    EXPECT_EQ(out.at("10.0.0.5"), 3);
    EXPECT_EQ(ReadFileBytes(dir / kNewProxyListFileName),
              "5185000 \n10.0.0.1 0\n10.0.0.2 0\n10.0.0.3 1\n10.0.0.4 2\n10.0.0.5 3\n");

    // "proxies.lst" wins for an address both hold; junk lines of the typed list are skipped.
    dir.Write(kProxyListFileName, "10.0.0.1\n10.9.9*\r\n");
    dir.Write(kNewProxyListFileName, "12\n10.0.0.1 1\nnot an address 2\n10.0.0.7  9\n10.0.0.8 x\n");
    out.clear();
    LoadProxyLists(dir.path(), 1000, out);
    EXPECT_EQ(out.size(), 1u + 256 + 1);
    EXPECT_EQ(out.at("10.0.0.1"), 3);
    EXPECT_EQ(out.at("10.0.0.7"), 9);
    EXPECT_EQ(out.at("10.9.9.200"), 3);

    out.clear();
    TempDir empty;
    LoadProxyLists(empty.path(), 1000, out);
    EXPECT_TRUE(out.empty());
}

class FakeLink final : public WebServiceLink {
public:
    int result = 0;
    std::string list;
    int calls = 0;
    int UpdateProxyList(std::string& out, const std::filesystem::path&) override {
        ++calls;
        out = list;
        return result;
    }
    int PostDisplayNetworkData(const std::string&, std::map<std::string, std::int32_t>&, const std::string&) override {
        return -1;
    }
};

std::string LongList()
{
    std::string list;
    for (int i = 0; i < 60; ++i)
        list += "10.0." + std::to_string(i) + ".1 2\n";
    return list + "<html>junk</html>\n10.0.0.9\n";
}

TEST(ProxyListUpdate, DueOnlyAfterTwoDays)
{
    struct Case {
        std::string firstLine;
        std::int32_t now;
        bool asked;
    } cases[] = {
        {"1000", 1000 + 172800, false}, {"1000", 1000 + 172801, true}, {"0", 5, false},
        {"0", 172801, true},            {"", 5, true},                 {"garbage", 5, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write(kNewProxyListFileName, c.firstLine + "\n10.0.0.1 1\n");
        ScriptedMessages messages;
        messages.Answer(MsgAnswer::No);
        FakeLink link;
        const ProxyUpdateOutcome outcome = OfferProxyListUpdate(dir.path(), c.now, {"example.test", &link, {}});
        EXPECT_EQ(outcome == ProxyUpdateOutcome::Declined, c.asked) << c.firstLine << " " << c.now;
        EXPECT_EQ(messages.shown().size(), c.asked ? 1u : 0u);
        // Declining still moves the stored time, so the question waits two more days.
        if (c.asked) {
            EXPECT_EQ(ReadFileBytes(dir / kNewProxyListFileName), std::to_string(c.now) + "\n10.0.0.1 1\n");
        }
    }
}

TEST(ProxyListUpdate, AnswersOfTheService)
{
    struct Case {
        int result;
        std::string list;
        ProxyUpdateOutcome outcome;
        std::string file;
        const char* message;
    } cases[] = {
        {0, LongList(), ProxyUpdateOutcome::Updated, "", nullptr},
        {0, "10.0.0.1 1\n", ProxyUpdateOutcome::Failed, "1\n10.0.0.1 1\n", "unable to fetch"},
        {-1, "", ProxyUpdateOutcome::Failed, "1\n10.0.0.1 1\n", "unable to fetch"},
        {3, "", ProxyUpdateOutcome::NoNewerList, "999999\n10.0.0.1 1\n", "No upgrade available"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.Write(kNewProxyListFileName, "1\n10.0.0.1 1\n");
        ScriptedMessages messages;
        messages.Answer(MsgAnswer::Yes);
        FakeLink link;
        link.result = c.result;
        link.list = c.list;
        std::vector<std::string> status;
        EXPECT_EQ(OfferProxyListUpdate(dir.path(), 999999,
                                       {"example.test", &link, [&](const std::string& s) { status.push_back(s); }}),
                  c.outcome);
        EXPECT_EQ(status.size(), 1u);
        const std::string written = ReadFileBytes(dir / kNewProxyListFileName);
        if (c.outcome == ProxyUpdateOutcome::Updated) {
            // Only the "address type" entries of the reply are kept.
            EXPECT_EQ(written.rfind("999999\n10.0.0.1 1\n10.0.0.1 2\n", 0), 0u);
            EXPECT_EQ(written.find("junk"), std::string::npos);
            EXPECT_EQ(written.find("10.0.0.9\n"), std::string::npos);
            EXPECT_NE(written.find("10.0.59.1 2\n"), std::string::npos);
        } else {
            EXPECT_EQ(written, c.file);
        }
        if (c.message) {
            EXPECT_TRUE(messages.Saw(c.message));
        }
    }
}

TEST(ProxyListUpdate, NotOfferedWithoutService)
{
    TempDir dir;
    dir.Write(kNewProxyListFileName, "0\n");
    ScriptedMessages messages;
    FakeLink link;
    EXPECT_EQ(OfferProxyListUpdate(dir.path(), 999999, {"", &link, {}}), ProxyUpdateOutcome::NotDue);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(link.calls, 0);
    TempDir none;
    EXPECT_EQ(OfferProxyListUpdate(none.path(), 999999, {"example.test", &link, {}}), ProxyUpdateOutcome::NotDue);
    EXPECT_FALSE(std::filesystem::exists(none / kNewProxyListFileName));
}

} // namespace
} // namespace quarn
