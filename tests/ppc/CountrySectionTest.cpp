#include "ppc/CountrySection.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

void Add(PaidClickMultimap& m, const char* country, const char* address, const char* cookie,
         std::int32_t session, bool converted = false) {
    ClickAbuseRecord r;
    r.country = country;
    r.address = address;
    r.cookie = cookie;
    r.session = session;
    r.converted = converted;
    m.emplace(r.country, r);
}

TEST(CountrySection, RowsOrderAndCounts) {
    PaidClickMultimap m;
    // France: one cookie visitor over two addresses, two cookie-less addresses; one converted
    // session met twice.
    Add(m, "France", "1.1.1.1", "abc", 1, true);
    Add(m, "France", "1.1.1.2", "abc", 1, true);
    Add(m, "France", "1.1.1.3", "-", 2);
    Add(m, "France", "1.1.1.4", "-", 3);
    // Ties of two clicks: reverse name order.
    for (const char* c : {"Austria", "Belgium"}) {
        Add(m, c, "2.2.2.1", "-", 10);
        Add(m, c, "2.2.2.2", "-", 11);
    }
    Add(m, "X", "3.3.3.3", "-", 20); // one-letter: no row, still in the click total
    Add(m, "", "3.3.3.4", "-", 21);  // unknown: same
    const char* small[] = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "Zz"};
    for (int i = 0; i < 9; ++i)
        Add(m, small[i], "4.4.4.4", "-", 30 + i);
    ClickAbuseReport report;
    BuildCountrySection(m, {{"France", 14}, {"<b>ad</b>", 1}}, " from x to y", report);
    const SectionTexts& all = report.View(ClickAbuseView::CountriesAll);
    const SectionTexts& top = report.View(ClickAbuseView::CountriesTop10);

    // 19 clicks in all; France: 3 visitors of 17 (the one-letter country's included), 4 clicks, 10 other hits
    // of 10, 1 in 3 with a cookie, 1 converted session in 4 clicks.
    EXPECT_NE(all.csv.find("\"France\",3,17.65,4,21.05,10,100.00,33.33,25.00\n"), std::string::npos)
        << all.csv;
    const auto pos = [&](const std::string& text, const char* name) {
        return text.find(std::string("\"") + name + "\",");
    };
    EXPECT_LT(pos(all.csv, "France"), pos(all.csv, "Belgium"));
    EXPECT_LT(pos(all.csv, "Belgium"), pos(all.csv, "Austria"));
    EXPECT_LT(pos(all.csv, "Austria"), pos(all.csv, "Zz"));
    EXPECT_EQ(pos(all.csv, "X"), std::string::npos);
    // Twelve rows: the eleventh and twelfth ("C2", "C1") only in the full list.
    EXPECT_NE(pos(all.csv, "C2"), std::string::npos);
    EXPECT_EQ(pos(top.csv, "C2"), std::string::npos);
    EXPECT_EQ(pos(top.csv, "C1"), std::string::npos);
    EXPECT_NE(pos(top.csv, "C3"), std::string::npos);
    EXPECT_NE(top.text.find("\n\tFrance:\n\nnb unique visitors\t%"), std::string::npos);
    EXPECT_NE(top.html.find("Visitors by countries(top 10)<br><i> ( from x to y)"), std::string::npos);
}

TEST(CountrySection, CountryNamesAreEscaped) {
    PaidClickMultimap m;
    Add(m, "<b>ad</b>", "1.1.1.1", "-", 1);
    Add(m, "=cmd", "1.1.1.2", "-", 2);
    ClickAbuseReport report;
    BuildCountrySection(m, {}, "", report);
    const SectionTexts& all = report.View(ClickAbuseView::CountriesAll);
    EXPECT_EQ(all.html.find("<b>"), std::string::npos);
    EXPECT_NE(all.html.find("&lt;b&gt;ad"), std::string::npos);
    EXPECT_NE(all.csv.find("\"'=cmd\",1,50.00,1,50.00,0,0.00,0.00,0.00"), std::string::npos) << all.csv;
}

} // namespace
} // namespace quarn
