// The filter editor's checks and the filters it builds from what the user typed or chose.
#include <gtest/gtest.h>

#include <algorithm>

#include "CalendarDay.h"
#include "goals/GlobalFilterEditor.h"
#include "visitors/GeoIpDatabases.h"

namespace quarn {
namespace {

using test::Day;

int RowOfType(int type) {
    const auto& types = GlobalFilterTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].type == type) return static_cast<int>(i);
    return -1;
}

int PositionOf(const std::vector<std::string>& list, const std::string& entry) {
    auto it = std::find(list.begin(), list.end(), entry);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

FilterEditorContext Context() {
    FilterEditorContext c;
    c.zoneNames = {"FRANCE", "GERMANY", "Paris zone"};
    c.cityDatabaseOpen = true;
    c.siteDomain = "example.com";
    return c;
}

constexpr const char* kNoSlash = "You typed an URL without the '/' prefix";

TEST(GlobalFilterEditor, BuildsEveryTypeOrRefusesIt) {
    const int alsace = PositionOf(FilterRegionList("FRANCE"), "Alsace");
    ASSERT_GT(alsace, 0);
    struct Case {
        int type;
        std::u16string text1, text2;
        int choice1, choice2;
        // Expected: the value text, or the message when refused (message non-empty).
        std::string value;
        std::string message;
        std::string str1, str2;
        std::int32_t long1, long2;
        const char* warning;  // the start of the one warning shown, or null
    } cases[] = {
        {10, u"http://www.h/p", u"", -1, -1, "h/p", "", "h/p", "", 0, 0, nullptr},
        {10, u"dir/", u"", -1, -1, "dir/", "", "dir/", "", 0, 0, kNoSlash},
        {10, u"www.example.com/shop/", u"", -1, -1, "/shop/", "", "/shop/", "", 0, 0, nullptr},
        {10, u"example.com/", u"", -1, -1, "", "Please enter the subdomain without the root prefix", "", "", 0, 0, nullptr},
        {29, u"/caf\u00e9.html", u"", -1, -1, "/caf\xe9.html", "", "/caf\xe9.html", "", 0, 0, nullptr},
        {29, u"/\u4e2d.html", u"", -1, -1, "", kWesternOnlyMessage, "", "", 0, 0, nullptr},
        {11, u"", u"", 8, 17, "From 08:00 AM to 17:00 PM", "", "", "", 8, 17, nullptr},
        {11, u"", u"", 0, 23, "From 00:00 AM to 23:00 PM", "", "", "", 0, 23, nullptr},
        {11, u"", u"", 10, 10, "", "Last time must be greater than first time", "", "", 0, 0, nullptr},
        {6, u".pdf", u"", -1, -1, ".pdf", "", ".pdf", "", 0, 0, nullptr},
        {6, u".pdf;.doc", u"", -1, -1, "", "Only one extension is allowed", "", "", 0, 0, nullptr},
        {6, u"pdf", u"", -1, -1, "", "A file type extension must start with a dot", "", "", 0, 0, nullptr},
        {7, u"", u"", 1, -1, "Files", "", "", "", 1, 0, nullptr},
        {7, u"", u"", -1, -1, "", "You must type in a value", "", "", 0, 0, nullptr},
        {8, u"", u"", 23, -1, "404 -Not Found", "", "404", "", 0, 0, nullptr},
        {8, u"", u"", 2, -1, "2XX -All the 200-299 codes", "", "2XX", "", 0, 0, nullptr},
        {8, u"", u"", -1, -1, "", "You must type in a value", "", "", 0, 0, nullptr},
        {9, u"", u"", -1, -1, "", "You must type in a value", "", "", 0, 0, nullptr},
        {21, u"section=56", u"", -1, -1, "section=56", "", "section=56", "", 0, 0, nullptr},
        {5, u"2008/01/01", u"2008/01/01", -1, -1, "From:2008/01/01 to:2008/01/01", "", "2008/01/01", "2008/01/01",
         Day("2008/01/01"), Day("2008/01/01") + 86399, nullptr},
        {5, u"", u"2008/01/01", -1, -1, "", "You must enter a starting date in the first box", "", "", 0, 0, nullptr},
        {5, u"2008/13/01", u"", -1, -1, "", "2008/13/01 is not a valid date (YYYY/MM/DD)", "", "", 0, 0, nullptr},
        {5, u"2008/01/02", u"", -1, -1, "", "You must enter the final date in the second box", "", "", 0, 0, nullptr},
        {5, u"2008/01/02", u"x", -1, -1, "", "x is not a valid date (YYYY/MM/DD)", "", "", 0, 0, nullptr},
        {5, u"2008/01/02", u"2008/01/01", -1, -1, "", "first date must be smaller or equal than second date", "", "", 0, 0,
         nullptr},
        {0, u"", u"", 2, -1, "Resources", "", "", "", 2, 0, nullptr},
        {0, u"", u"", -1, -1, "", "You must type in a value", "", "", 0, 0, nullptr},
        {1, u"index.html", u"", -1, -1, "index.html", "", "index.html", "", 0, 0, kNoSlash},
        {2, u"10.0.0.*", u"", -1, -1, "10.0.0.*", "", "10.0.0.*", "", 0, 0, nullptr},
        {2, u"10.0.0.1", u"10.0.0.9", -1, -1, "From:10.0.0.1 to:10.0.0.9", "", "10.0.0.1", "10.0.0.9", 0, 0, nullptr},
        {2, u"10.0.0.9", u"10.0.0.1", -1, -1, "", "first IP must be smaller or equal than than second IP", "", "", 0, 0,
         nullptr},
        {2, u"300.1.1.1", u"", -1, -1, "", "300.1.1.1 is not a valid IP address", "", "", 0, 0, nullptr},
        {2, u"", u"", -1, -1, "", "You must enter an IP address in the first box", "", "", 0, 0, nullptr},
        {3, u"", u"", 0, alsace, "FRANCE,Alsace", "", "FRANCE", "Alsace", 0, 0, nullptr},
        {3, u"", u"", 0, 0, "FRANCE", "", "FRANCE", "", 0, 0, nullptr},
        {3, u"", u"", 2, -1, "Paris zone", "", "Paris zone", "", 0, 0, nullptr},
        {3, u"", u"", -1, -1, "", "You must type in a value", "", "", 0, 0, nullptr},
        {4, u"http://www.their.com/x", u"", -1, -1, "their.com/x", "", "their.com/x", "", 0, 0, nullptr},
        {4, u"their.com", u"", -1, -1, "their.com", "", "their.com", "", 0, 0, nullptr},
        {12, u"Firefox", u"", -1, -1, "Firefox", "", "Firefox", "", 0, 0, nullptr},
        {13, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {14, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {15, u"/dir/", u"", -1, -1, "/dir/", "", "/dir/", "", 0, 0, nullptr},
        {15, u"", u"", -1, -1, "", "You must type in a value", "", "", 0, 0, nullptr},
        {16, u"/f.html", u"", -1, -1, "/f.html", "", "/f.html", "", 0, 0, nullptr},
        {17, u"john", u"", -1, -1, "john", "", "john", "", 0, 0, nullptr},
        {18, u"/f.html", u"", -1, -1, "/f.html", "", "/f.html", "", 0, 0, nullptr},
        {19, u"/dir/", u"", -1, -1, "/dir/", "", "/dir/", "", 0, 0, nullptr},
        {20, u"id=7", u"", -1, -1, "id=7", "", "id=7", "", 0, 0, nullptr},
        {22, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {23, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {24, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {25, u"", u"", 2, -1, "Yahoo or Bing", "", "", "", 2, 0, "You haven't defined any other ppc source"},
        {26, u"", u"", -1, -1, "Google & aff., Yahoo or Bing", "", "", "", 0, 0, nullptr},
        {27, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {28, u"", u"", -1, -1, "", "", "", "", 0, 0, nullptr},
        {30, u"", u"", 0, -1, "Windows 7", "", "Windows 7", "", 0, 0, nullptr},
        {30, u"", u"", 15, -1, "Windows 8", "", "Windows 8", "", 0, 0, nullptr},
    };
    std::set<int> typesSeen;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << std::string(c.text1.begin(), c.text1.end()));
        typesSeen.insert(c.type);
        FilterEditorInput in;
        in.row = RowOfType(c.type);
        in.exclude = c.type % 2 == 1;
        in.text1 = c.text1;
        in.text2 = c.text2;
        in.choice1 = c.choice1;
        in.choice2 = c.choice2;
        const FilterEditorResult r = BuildGlobalFilter(in, Context());
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.accepted, c.message.empty());
        if (c.warning) {
            ASSERT_EQ(r.warnings.size(), 1u);
            EXPECT_TRUE(r.warnings[0].starts_with(c.warning)) << r.warnings[0];
        } else {
            EXPECT_TRUE(r.warnings.empty());
        }
        if (!r.accepted) continue;
        EXPECT_EQ(r.modeText, in.exclude ? "Exclude" : "Include");
        EXPECT_EQ(r.typeText, GlobalFilterTypeName(static_cast<std::int16_t>(c.type)));
        EXPECT_EQ(r.valueText, c.value);
        const GlobalFilter& f = r.filter;
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.status, in.exclude);
        EXPECT_EQ(f.name, c.value);
        EXPECT_EQ(f.target_str1, c.str1);
        EXPECT_EQ(f.target_str2, c.str2);
        EXPECT_EQ(f.target_long1, c.long1);
        EXPECT_EQ(f.target_long2, c.long2);
    }
    EXPECT_EQ(typesSeen.size(), 31u);  // every offered type
}

TEST(GlobalFilterEditor, ExtensionMistakesEmptyTheBoxAndNoRowDoesNothing) {
    FilterEditorInput in;
    in.row = RowOfType(6);
    in.text1 = u".pdf,.doc";
    EXPECT_TRUE(BuildGlobalFilter(in, Context()).clearFirstText);
    in.text1 = u".pdf";
    EXPECT_FALSE(BuildGlobalFilter(in, Context()).clearFirstText);
    in.row = -1;
    const FilterEditorResult none = BuildGlobalFilter(in, Context());
    EXPECT_TRUE(none.noRow);
    EXPECT_FALSE(none.accepted);
    EXPECT_TRUE(none.message.empty());
    in.row = 31;  // "Anormal visitors" is never offered
    EXPECT_TRUE(BuildGlobalFilter(in, Context()).noRow);
}

TEST(GlobalFilterEditor, RegionsOnlyWithTheCityDatabaseAndTextsHeldToTheColumn) {
    FilterEditorContext noCity = Context();
    noCity.cityDatabaseOpen = false;
    FilterEditorInput in;
    in.row = RowOfType(3);
    in.choice1 = 0;
    in.choice2 = 1;
    const FilterEditorResult r = BuildGlobalFilter(in, noCity);
    EXPECT_EQ(r.valueText, "FRANCE");
    EXPECT_EQ(r.filter.target_str2, "");

    in = {};
    in.row = RowOfType(15);
    in.text1 = u"/" + std::u16string(400, u'a');
    EXPECT_EQ(BuildGlobalFilter(in, Context()).filter.target_str1.size(), kFilterTextMax);
    in.row = RowOfType(1);
    EXPECT_EQ(BuildGlobalFilter(in, Context()).filter.target_str1.size(), 199u);
    // A paid-click source other than Google is no warning once other sources exist.
    FilterEditorContext sources = Context();
    sources.otherPpcSources = true;
    in = {};
    in.row = RowOfType(25);
    in.choice1 = 2;
    EXPECT_TRUE(BuildGlobalFilter(in, sources).warnings.empty());
}

TEST(GlobalFilterEditor, RegionListsOfCanadaAndTheUnitedStatesKeepTheirOrder) {
    const std::vector<std::string> canada = FilterRegionList("CANADA");
    ASSERT_EQ(canada.size(), 14u);
    EXPECT_EQ(canada.front(), "All");
    EXPECT_EQ(canada[1], "Alberta");
    EXPECT_EQ(std::vector<std::string>(canada.end() - 3, canada.end()),
              (std::vector<std::string>{"Saskatchewan", "Northwest Territories", "Yukon Territory"}));
    const std::vector<std::string> us = FilterRegionList("UNITED STATES");
    // Every region of the library's table, "All" first.
    ASSERT_EQ(us.size(), RegionNamesInCodeOrder("US").size() + 1);
    ASSERT_GT(us.size(), 60u);
    EXPECT_EQ(us[1], "Armed Forces Americas");
    const int wv = PositionOf(us, "West Virginia");
    ASSERT_GT(wv, 0);
    EXPECT_EQ(us[wv - 1], "Washington");
    EXPECT_EQ(us[wv + 1], "Wisconsin");
    EXPECT_EQ(us[wv + 2], "Wyoming");
    EXPECT_EQ(FilterRegionList("FRANCE").size(), 23u);
    EXPECT_TRUE(FilterRegionList("France").empty());  // the key must match exactly
}

TEST(GlobalFilterEditor, InputsFollowTheTypeAndTheListShowsStoredTargets) {
    const FilterEditorContext c = Context();
    EXPECT_EQ(FilterInputsOfRow(RowOfType(17), c).label1, "                      User ID:");
    const FilterInputs hours = FilterInputsOfRow(RowOfType(11), c);
    EXPECT_EQ(hours.kind, FilterInputKind::kTwoLists);
    ASSERT_EQ(hours.list1.size(), 24u);
    EXPECT_EQ(hours.list1[11], "11:00 AM");
    EXPECT_EQ(hours.list1[12], "12:00 PM");
    EXPECT_EQ(FilterInputsOfRow(RowOfType(8), c).list1.size(), 43u);
    EXPECT_EQ(FilterInputsOfRow(RowOfType(3), c).list1, c.zoneNames);
    EXPECT_EQ(FilterInputsOfRow(RowOfType(9), c).kind, FilterInputKind::kNone);

    struct Case {
        GlobalFilter f;
        std::string target;
    } cases[] = {
        {{false, 0, "", "", "", 1, 0}, "Files"},
        {{false, 25, "", "", "", 1, 0}, "Google & affiliates"},
        {{false, 11, "", "", "", 8, 17}, "From 08:00 to 17:00"},
        {{false, 3, "", "FRANCE", "Alsace", 0, 0}, "From:FRANCE,Alsace"},
        {{false, 2, "", "10.0.0.1", "10.0.0.9", 0, 0}, "From:10.0.0.1 to:10.0.0.9"},
        {{false, 2, "", "10.0.0.*", "NULL", 0, 0}, "10.0.0.*"},
    };
    for (const Case& k : cases) EXPECT_EQ(GlobalFilterListTarget(k.f), k.target);
}

} // namespace
} // namespace quarn
