#include "ppc/CityTable.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

LocationStats Place(std::string city, std::string region, std::string country, std::int32_t r, std::int32_t s,
                    std::int32_t q, std::int32_t p)
{
    LocationStats l;
    l.city = std::move(city);
    l.region = std::move(region);
    l.country = std::move(country);
    l.paidVisitors = r;
    l.totalVisitors = s;
    l.paidClicks = q;
    l.totalPages = p;
    l.visitorsWithCookie = r / 2;
    l.convertedVisitors = r / 4;
    return l;
}

std::string Row(const std::string& text, const std::string& start)
{
    const std::size_t at = text.find("\n" + start);
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(CityTable, FiguresAndZeroCounts)
{
    CityTableTexts out;
    out.htmlTable = "kept";
    BuildCityTable(true, {Place("Lyon", "Rhone", "France", 4, 8, 10, 40), Place("Nowhere", "", "Chile", 0, 0, 0, 0)},
                   out);
    EXPECT_EQ(Row(out.text, "Lyon"), "Lyon,Rhone (France)\t4\t8\t0.50\t10\t40\t0.25\t50.00\t25.00");
    EXPECT_EQ(Row(out.text, "Nowhere"), "Nowhere,  (Chile)\t0\t0\t0.00\t0\t0\t0.00\t0.00\t0.00");
    EXPECT_EQ(Row(out.csv, "\"Lyon"), "\"Lyon ,Rhone (France)\",4,8,0.50,10,40,0.25,50.00,25.00");
    EXPECT_NE(out.htmlTable.find("<FONT size=2>Nowhere ,  (Chile)</FONT></TD><TD align=center><FONT size=2>0</FONT>"),
              std::string::npos);
    EXPECT_EQ(out.htmlTable.rfind("kept<br><center><table><tbody>", 0), 0u);
    EXPECT_NE(out.text.find("BEGIN_TABLE_FORMATCity/Region\t"), std::string::npos);
    EXPECT_EQ(out.text.substr(out.text.size() - 6), "****\n\n");
}

TEST(CityTable, RegionsAndLongNames)
{
    const std::string city40(40 - std::string(",R (C)").size(), 'x');
    const std::string city41 = city40 + "y";
    CityTableTexts out;
    BuildCityTable(true, {Place(city40, "R", "C", 1, 1, 1, 1), Place(city41, "R", "C", 1, 1, 1, 1)}, out);
    EXPECT_NE(out.text.find("\n" + city40 + ",R (C)\t"), std::string::npos);
    EXPECT_NE(out.text.find("\n" + city41 + "(C)\t"), std::string::npos);
    const std::string huge(60, 'z');
    BuildCityTable(true, {Place(huge, "R", "C", 1, 1, 1, 1)}, out);
    EXPECT_NE(out.text.find("\n" + std::string(40, 'z') + "\t"), std::string::npos);

    CityTableTexts regions;
    BuildCityTable(false, {Place("Lyon", "Rhone", "France", 1, 2, 1, 2)}, regions);
    EXPECT_EQ(Row(regions.csv, "Region,"), "Region,\"nb vis.(ppc)\", \"nb vis.(all)\", \"ratio nb vis ppc/nb vis (all)\", "
                                           "\"nb hits(ppc)\",\"nb total pages\",\"ratio\",\"% vis with cookie enable\","
                                           "\"conversion rate (%)\"");
    EXPECT_NE(regions.csv.find("\n\"Rhone ,  (France)\",1,2"), std::string::npos);
    EXPECT_NE(regions.htmlTable.find(">Rhone ,  (France)<"), std::string::npos);
    EXPECT_NE(regions.text.find("*********Report on Top Regions"), std::string::npos);
    EXPECT_NE(regions.htmlListing.find("<br><br><b>Rhone,France</b><br>"), std::string::npos);
}

TEST(CityTable, ListingsAreEscapedAndWhole)
{
    LocationStats l = Place("A<b>", "R", "C", 1, 1, 1, 1);
    l.clickDetails.push_back({86400, "10.0.0.1", "http://r.test/<script>"});
    l.clickDetails.push_back({86400, "10.0.0.2", std::string(2000, 'q')});
    CityTableTexts out;
    BuildCityTable(true, {l}, out);
    EXPECT_EQ(out.htmlListing.find("<script>"), std::string::npos);
    EXPECT_EQ(out.htmlTable.find("A<b>"), std::string::npos);
    EXPECT_NE(out.htmlListing.find("<br><br><b>A&lt;b&gt;,R,C</b><br>Time:1992/01/02 00:00:00 &nbsp;&nbsp; "
                                   "Ip:10.0.0.1  &nbsp;&nbsp;Referer:http://r.test/&lt;script&gt;<br>\n"),
              std::string::npos);
    EXPECT_EQ(out.htmlListing.substr(out.htmlListing.size() - 5), "<br>\n");
    const std::string last = Row(out.csvListing, "Time:1992/01/02 00:00:00, Ip:10.0.0.2");
    EXPECT_EQ(last.size() + 1, 990u);
    EXPECT_NE(out.csvListing.find("\n\n\"A<b>,R(C)\"\n"), std::string::npos);
}

TEST(CityTable, ProgressEveryFiftyPlaces)
{
    std::vector<std::string> shown;
    auto status = [&](const std::string& s) { shown.push_back(s); };
    CityTableTexts out;
    BuildCityTable(true, {}, out, "Cities", status);
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(out.text.find("END_TABLE_FORMAT"), std::string::npos);
    BuildCityTable(true, std::vector<LocationStats>(101, Place("a", "b", "c", 1, 1, 1, 1)), out, "Cities", status);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Cities 0.00 %");
    EXPECT_EQ(shown[1], "Cities 49.50 %");
}

} // namespace
} // namespace quarn
