#include "ppc/CityReport.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Addresses "10.<place>.x.y" lie in the place numbered by their second part.
const VisitorPlace kPlaces[] = {
    {"Lyon", "Rhone"}, {"Paris", "IDF"}, {"Nice", ""}, {"Lille", "Nord"}, {"N/A", "Somewhere"},
};

struct Clicks {
    int place;
    int visitors;
    int clicks;  // the first visitor makes the extra clicks
    int located; // the run's sessions in the place
};

class CityReport : public ::testing::Test {
  protected:
    void Plant(const Clicks& c) {
        for (int i = 0; i < c.clicks; ++i) {
            ClickAbuseRecord r;
            const int visitor = i < c.visitors ? i : 0;
            r.session = c.place * 1000 + visitor;
            r.address = "10." + std::to_string(c.place) + ".0." + std::to_string(visitor);
            r.cookie = visitor % 2 ? "cookie" : "-";
            r.converted = visitor == 1;
            r.clickTime = 1000 + i;
            r.referrer = "http://ads.test/" + std::to_string(c.place);
            byCountry.emplace("France", r);
        }
        for (int i = 0; i < c.located; ++i)
            sessions["France"].push_back({"10." + std::to_string(c.place) + ".1." + std::to_string(i), 3});
    }
    void Build() {
        CityReportInput in;
        in.byCountry = &byCountry;
        in.locate = [this](const std::string& address, VisitorPlace& place) {
            ++asked[address];
            const int n = std::stoi(address.substr(3));
            if (n >= static_cast<int>(std::size(kPlaces))) return false;
            place = kPlaces[n];
            return true;
        };
        in.countrySessions = [this](const std::set<std::string>& countries) {
            wanted = countries;
            return sessions;
        };
        BuildCityReport(in, cities, regions);
    }
    static std::string Row(const std::string& text, const std::string& start) {
        const std::size_t at = text.find("\n" + start);
        return at == std::string::npos ? std::string()
                                       : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }

    PaidClickMultimap byCountry;
    CountrySessions sessions;
    std::map<std::string, int> asked;
    std::set<std::string> wanted;
    SectionTexts cities, regions;
};

TEST_F(CityReport, PlacesWithTenPaidClicksAgainstTheirSessions) {
    Plant({0, 9, 10, 18});  // Lyon: 10 clicks of 9 visitors, 18 sessions there
    Plant({1, 9, 9, 9});    // Paris: 9 clicks, not shown
    Plant({2, 10, 10, 10}); // Nice, no region: a ratio of exactly 1
    Plant({3, 12, 12, 11}); // Lille: more paid visitors than sessions, left out
    Plant({4, 10, 10, 10}); // the look-up knows no city
    Plant({9, 10, 10, 0});  // never located
    Build();

    EXPECT_EQ(wanted, (std::set<std::string>{"France", "No country"}));
    EXPECT_EQ(Row(cities.text, "Lyon"), "Lyon,Rhone (France)\t9\t18\t0.50\t10\t54\t0.19\t44.44\t11.11");
    EXPECT_EQ(Row(cities.text, "Nice"), "Nice,  (France)\t10\t10\t1.00\t10\t30\t0.33\t50.00\t10.00");
    EXPECT_EQ(Row(cities.text, "N/A"),
              "N/A,Somewhere (No country)\t10\t10\t1.00\t10\t30\t0.33\t50.00\t10.00");
    EXPECT_EQ(Row(cities.text, "Paris"), "");
    EXPECT_EQ(Row(cities.text, "Lille"), "");
    // Lower ratios first.
    EXPECT_LT(cities.text.find("\nLyon"), cities.text.find("\nNice"));
    EXPECT_NE(cities.html.find("PPC clics vs non Paid Clicks per cities"), std::string::npos);

    // The clicks without a region count for their city only.
    EXPECT_NE(Row(regions.text, "Rhone"), "");
    EXPECT_EQ(Row(regions.text, "Nice"), "");
    EXPECT_EQ(Row(regions.text, "IDF"), "");

    // Each distinct address is located once, the paid ones and the run's sessions alike.
    for (const auto& [address, times] : asked)
        EXPECT_EQ(times, 1) << address;
    EXPECT_EQ(asked.count("10.0.1.17"), 1u);
}

TEST_F(CityReport, NothingToCompareGivesEmptyTables) {
    Plant({0, 10, 10, 0}); // no session of the run located there
    Build();
    EXPECT_EQ(Row(cities.text, "Lyon"), "");
    EXPECT_EQ(Row(regions.text, "Rhone"), "");
}

} // namespace
} // namespace quarn
