#include <gtest/gtest.h>

#include "ReportRowsSupport.h"
#include "reports/BrowserClassifier.h"
#include "reports/BrowsersReport.h"

namespace quarn {
namespace {

using test::At;

TEST(BrowserClassifier, AgentsGiveTheirFamilyAndVersion) {
    struct Case {
        std::string agent, browser;
    } cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)", "MSIE 8.0"},
        {"Mozilla/4.0 (compatible; MSIE 10.0; Windows NT 6.1)", "MSIE 10.0"},
        {"Mozilla/5.0 (Windows; U; Windows NT 6.1; en-US; rv:1.9.2.3) Gecko/20100401 Firefox/3.6.3",
         "Firefox/3.6.3"},
        {"Mozilla/5.0 (X11; U; Linux i686; en-US; rv:1.8.1) Gecko/20061010 Netscape/8.1", "Netscape/8.1"},
        {"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/534.30 (KHTML, like Gecko) Chrome/12.0.742.91 "
         "Safari/534.30",
         "Chrome/12.0"},
        {"Mozilla/5.0 (Macintosh; U; PPC Mac OS X; en) AppleWebKit/418 (KHTML, like Gecko) Safari/417.9.3",
         "Safari/417.9.3"},
        {"Mozilla/5.0 (Windows NT 6.1) AppleWebKit/534.30 (KHTML, like Gecko)", "Gecko"},
        {"Opera/9.80 (Windows NT 6.1; U; en) Presto/2.5.24 Version/10.53", "Opera/9.80"},
        {"Lynx/2.8.6rel.5 libwww-FM/2.14", "Lynx/2.8.6"},
        {"Mozilla/4.0 (compatible; Avant Browser; MSIE 6.0)", "Avant"},
        {"Mozilla/5.0 (compatible; Konqueror/3.5;)", "Konqueror/3.5"},
        {"Mozilla/4.0 (compatible; MSIE 6.0; AOL 9.0; Windows NT 5.1)", "AOL 9.0; Windows NT 5.1"},
        {"Googlebot/2.1 (+http://www.google.com/bot.html)", "Googlebot/2.1 "},
        {"Mozilla/5.0 (", "Mozilla/5.0 "},
        {"(()", "(()"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string text = c.agent;
        ExtractBrowserName(text);
        EXPECT_EQ(text, c.browser) << c.agent;
    }
    // Only the first 997 characters are examined.
    std::string longAgent = std::string(1200, '(') + "Opera/9.80";
    ExtractBrowserName(longAgent);
    EXPECT_EQ(longAgent, std::string(997, '('));
}

TEST(BrowserClassifier, PlusAgentsOfExtendedLogs) {
    struct Case {
        std::string agent, browser;
    } cases[] = {
        {"Mozilla/4.0+(compatible;+MSIE+7.0;+Windows+NT+5.1)", "MSIE 7.0"},
        {"MSIE+6.0.1.2", "MSIE 6.0"},
        {"Mozilla/4.0+(compatible;+MSIE+", "-"},
        {"Mozilla/4.0 (compatible; MSIE 7.0)", "Mozilla/4.0 (compatible; MSIE 7.0)"},
        {"Wget", "Wget"},
        {"Mozilla/5.0+(Windows;+U)+Gecko+Firefox/3.0.1", "Mozilla/5.0 Firefox/3.0.1"},
        {"Mozilla/5.0", "Mozilla/5.0 Mozilla/5.0"},
        {"Googlebot/2.1+(+http://www.google.com/bot.html)", "Googlebot/2.1"},
        {"Slurp-agent", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReducePlusAgent(c.agent), c.browser) << c.agent;
}

class BrowsersReport : public test::ReportRowsTest {};

TEST_F(BrowsersReport, PeopleBySessionCountWithGoalsAndTheirTotal) {
    const ResultTable t = Table(10, {86, 79, -1, 0x2000 + 7});
    const std::string ie = "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)";
    const std::string ff = "Mozilla/5.0 (Windows; U; rv:1.9.2.3) Gecko/20100401 Firefox/3.6.3";
    const std::string longA = std::string(60, 'Z') + "a", longB = std::string(60, 'Z') + "b";
    struct VisitorCase {
        const std::string* agent;
        bool spider, robot, filtered;
        int converted;
    } visitors[] = {
        {&ie, false, false, false, 1}, {&ie, false, false, false, 0},    {&ff, false, false, false, 1},
        {&ff, false, false, false, 1}, {&ie, true, false, false, 1},     {&ff, false, true, false, 1},
        {&ie, false, false, true, 1},  {&longA, false, false, false, 0}, {&longB, false, false, false, 0},
    };
    for (const VisitorCase& s : visitors) {
        ReportSession& v = Add({{At(2009, 3, 7, 10)}});
        v.SetUserAgent(*s.agent);
        v.spider = s.spider;
        v.robot = s.robot;
        v.filteredOut = s.filtered;
        Goals(v, {{7, s.converted}});
    }
    Add({{At(2009, 3, 7, 11)}}).SetUserAgent("");
    const ReportOutput out = BuildBrowsersReport(t, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 11)), false);

    // Equal counts: the name that sorts later first. Texts beyond the column share a row.
    struct Row {
        std::string name;
        int visits;
        const char* rate;
    } rows[] = {
        {std::string(49, 'Z'), 2, "  0.00"}, {"MSIE 8.0", 2, " 50.00"}, {"Firefox/3.6.3", 2, "100.00"}};
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const auto& r = out.rows[i];
        EXPECT_EQ(le::GetI32(r.data()), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(Text(t, r, 86), rows[i].name);
        EXPECT_EQ(Int(t, r, 79), rows[i].visits);
        EXPECT_EQ(Goal(t, r, 0x2000 + 7), std::make_pair(std::string(rows[i].rate), rows[i].visits));
    }
    ASSERT_EQ(out.totals.size(), 1u);
    EXPECT_EQ(out.totals[0].field, 2);
    EXPECT_EQ(out.totals[0].integer, 6);
    EXPECT_FALSE(out.hasReferenceBlock);

    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 10, out, {}));
    EXPECT_EQ(db_.getNbRecords(path_, t.name), 3);
    const auto stored = ReadTableTotals(db_, path_, t.name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->texts, (std::vector<std::string>{"6"}));
}

TEST_F(BrowsersReport, ExtendedLogAgentsUseThePlusReduction) {
    const ResultTable t = Table(10, {86, 79});
    // Each agent twice: a repeated agent counts again, one without a browser never.
    for (int i = 0; i < 2; ++i) {
        Add({{At(2009, 3, 7, 10)}}).SetUserAgent("Mozilla/4.0+(compatible;+MSIE+7.0;+Windows+NT+5.1)");
        Add({{At(2009, 3, 7, 10)}}).SetUserAgent("Slurp-agent"); // reduces to "-": not counted
    }
    const ReportOutput out = BuildBrowsersReport(t, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), true);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_EQ(Text(t, out.rows[0], 86), "MSIE 7.0");
    EXPECT_EQ(Int(t, out.rows[0], 79), 2);
}

} // namespace
} // namespace quarn
