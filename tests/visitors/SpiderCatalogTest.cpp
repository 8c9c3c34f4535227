// Spider decisions: the fixed agent tests, "/robots.txt" requests, the project's agent patterns,
// its IPv4 and IPv6 address ranges, and the tallies the spiders report reads.
#include <gtest/gtest.h>

#include <string>

#include "config/AddressTemplates.h"
#include "config/SpiderNames.h"
#include "visitors/SpiderCatalog.h"

namespace quarn {
namespace {

void AddIpv6(SpiderCollections& s, const char* ip1, const char* ip2, const char* name) {
    Ipv6SpiderRange r;
    ASSERT_TRUE(ParseIpv6Template(ip1, &r.range, true, false)) << ip1;
    ASSERT_TRUE(ParseIpv6Template(ip2, &r.range, true, true)) << ip2;
    r.name = name;
    s.ipv6Ranges.push_back(r);
}

SpiderCollections ProjectSpiders() {
    SpiderCollections s;
    s.patterns = {
        {"Googlebot", "Google"}, {"bingbot", "Bing"}, {"Google", "Google Other"}, {"ia_archiver", "Alexa"}};
    AddSpiderIpRange(s, "66.249.*", "", "Google prefix");
    AddSpiderIpRange(s, "192.168.0.*", "192.168.255.*", "Lan");
    AddSpiderIpRange(s, "10.1.2.3", "10.1.2.3", "Exact");
    AddSpiderIpRange(s, "10.0.0.0", "12.255.255.255", "Wide");
    AddSpiderIpRange(s, "157.55.39.0", "157.55.39.99", "Bing range");
    AddSpiderIpRange(s, "40.77.*", "40.77.*", "Msn prefix");
    AddSpiderIpRange(s, "40.77.167.1", "40.77.167.1", "Msn exact");
    AddIpv6(s, "2001:4860:4801:*", "2001:4860:4801:*", "Google6");
    AddIpv6(s, "2a03:2880:0:1:0:0:0:0", "2a03:2880:0:5:0:0:0:0", "Facebook6");
    AddIpv6(s, "2001:db8:*:*:*:fb00:*", "2001:db8:*:*:*:fb00:*", "Middle6");
    return s;
}

TEST(SpiderCatalogTest, AgentTests) {
    bool robots = false;
    SpiderCollections none;
    SpiderCatalog catalog(robots, none);
    struct Case {
        const char* agent;
        bool spider;
        const char* lastName;
    } cases[] = {
        {"Mozilla/5.0 (compatible; Googlebot/2.1)", true, ""},
        {"Mozilla/5.0 (compatible; Yahoo! Slurp)", true, "Inktomi"},
        {"msnBot/1.0", true, ""},
        {"SOMEBOT", true, ""},
        {"Baiduspider+", true, ""},
        {"FAST-WebCrawler/3.8", true, ""},
        {"Robot", true, ""},
        {"Mozilla/5.0 (Windows NT 10.0; Win64; x64)", false, ""},
        {"SPIDER", false, ""}, // the tests are case-sensitive
        {"BoT", false, ""},
        {"slurp", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalog.IsSpiderUserAgent(c.agent), c.spider) << c.agent;
        EXPECT_EQ(catalog.GetLastSpiderName(), c.lastName) << c.agent;
    }
}

TEST(SpiderCatalogTest, RobotsTxtRequestsMarkTheScanNotTheHit) {
    struct Case {
        const char* agent;
        const char* url;
        bool spider;
        bool robots;
    } cases[] = {
        {"Googlebot/2.1", "/robots.txt", true, false}, // the agent decides first
        {"Mozilla/5.0", "/robots.txt", false, true},
        {"b", "/robots.txt", false, true}, // an agent of one character is not tested
        {"x", "/index.html", false, false},
        {"Mozilla/5.0", "/robots.txt?x=1", false, false},
        {"Mozilla/5.0", "/Robots.txt", false, false},
        {"Mozilla/5.0", "/dir/robots.txt", false, false},
    };
    for (const Case& c : cases) {
        bool scanFlag = false;
        SpiderCollections none;
        SpiderCatalog catalog(scanFlag, none);
        bool hitFlag = false;
        EXPECT_EQ(catalog.CheckSpiderHit("1.2.3.4", c.agent, c.url, 0, hitFlag), c.spider)
            << c.agent << c.url;
        EXPECT_EQ(hitFlag, c.robots) << c.agent << c.url;
        EXPECT_EQ(scanFlag, c.robots) << c.agent << c.url;
        EXPECT_EQ(catalog.RobotsTxtRequested(), c.robots);
    }
}

TEST(SpiderCatalogTest, PatternsNameSpidersInPatternOrder) {
    bool robots = false;
    const SpiderCollections spiders = ProjectSpiders();
    SpiderCatalog catalog(robots, spiders);
    struct Case {
        const char* agent;
        const char* name;
    } cases[] = {
        {"Mozilla/5.0 (compatible; Googlebot/2.1)", "Google Other"}, // "Google" sorts before "Googlebot"
        {"Mozilla/5.0 (compatible; bingbot/2.0)", "Bing"},
        {"ia_archiver (+http://www.alexa.com/)", "Alexa"},
        {"Mozilla/5.0 (compatible; BINGBOT)", "Others"},
        {"", "Others"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(catalog.FindSpiderName(c.agent, "1.2.3.4"), c.name) << c.agent;
        std::string name = "before";
        const bool matched = catalog.MatchSpiderName(name, c.agent, "1.2.3.4");
        EXPECT_EQ(matched, std::string(c.name) != "Others") << c.agent;
        EXPECT_EQ(name, matched ? c.name : "before") << c.agent;
    }
    // The catalogue works on its own copy of the patterns.
    SpiderCollections changing = ProjectSpiders();
    SpiderCatalog copy(robots, changing);
    changing.patterns.clear();
    EXPECT_EQ(copy.FindSpiderName("bingbot", ""), "Bing");
}

TEST(SpiderCatalogTest, AddressRanges) {
    bool robots = false;
    const SpiderCollections spiders = ProjectSpiders();
    SpiderCatalog catalog(robots, spiders);
    EXPECT_TRUE(catalog.HasAddressFilters());
    struct Case {
        const char* address;
        const char* name; // null: no spider
    } cases[] = {
        {"66.249.66.1", "Google prefix"},
        {"66.248.66.1", nullptr},
        {"192.168.7.7", "Lan"},
        {"192.169.0.1", nullptr},
        {"10.1.2.3", "Exact"}, // a single address, deeper than the wide range
        {"10.1.2.4", "Wide"},
        {"11.200.0.1", "Wide"}, // bounds in different first octets cover all between
        {"12.255.255.255", "Wide"},
        {"13.0.0.0", nullptr},
        {"157.55.39.0", "Bing range"},
        {"157.55.39.99", "Bing range"},
        {"157.55.39.100", nullptr},
        {"40.77.167.1", "Msn exact"},
        {"40.77.167.2", "Msn prefix"},
        {"::ffff:66.249.1.1", "Google prefix"}, // an IPv6 form carrying an IPv4 address
        {"2001:4860:4801:10::1", "Google6"},
        {"2001:4860:4801:ffff:1:2:3:4", "Google6"},
        {"2001:4860:4802::1", nullptr},
        {"2a03:2880:0:1::", "Facebook6"},
        {"2a03:2880:0:2:abcd::1", "Facebook6"},
        {"2a03:2880:0:5::", "Facebook6"},
        {"2a03:2880:0:5::1", nullptr},
        {"2a03:2880:0:0:ffff::", nullptr},
        {"2001:db8:1:2:3:fb00:9:9", "Middle6"},
        {"2001:db8:1:2:3:fb01:9:9", nullptr},
        {"crawl-66-249-66-1.googlebot.com", nullptr},
        {"66.249.66", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string name = "unchanged";
        EXPECT_EQ(catalog.IsSpiderAddress(c.address, name), c.name != nullptr) << c.address;
        EXPECT_EQ(name, c.name ? c.name : "unchanged") << c.address;
    }

    SpiderCollections none;
    EXPECT_FALSE(SpiderCatalog(robots, none).HasAddressFilters());
    SpiderCollections onlyV6;
    AddIpv6(onlyV6, "2001:4860:*", "2001:4860:*", "Google6");
    EXPECT_TRUE(SpiderCatalog(robots, onlyV6).HasAddressFilters());
}

TEST(SpiderCatalogTest, TalliesCountSessions) {
    bool robots = false;
    SpiderCollections none;
    SpiderCatalog catalog(robots, none);
    catalog.AddSpiderHit("Google", "1.1.1.1", 2.5, 10, 4);
    catalog.AddSpiderHit("Google", "2.2.2.2", 0.5, 3, 1);
    catalog.AddSpiderHit("Others", "9.9.9.9", 1.0, 1, 8);
    catalog.AddSpiderHit("", "7.7.7.7", 1.0, 1, 9);
    const auto& tallies = catalog.GetTallies();
    ASSERT_EQ(tallies.size(), 2u);
    const SpiderInfo& google = tallies.at("Google");
    EXPECT_EQ(google.name, "Google");
    EXPECT_EQ(google.hits, 13);
    EXPECT_EQ(google.sessions, 2);
    EXPECT_DOUBLE_EQ(google.kiloBytes, 3.0);
    EXPECT_EQ(google.sessionNumbers, (std::set<std::int32_t>{1, 4}));
    EXPECT_EQ(tallies.at("9.9.9.9").sessions, 1); // "Others" is counted under the address
    EXPECT_EQ(tallies.begin()->first, "9.9.9.9"); // ascending name order
}

} // namespace
} // namespace quarn
