#include "ppc/ClickAbuseEngineReport.h"

#include <gtest/gtest.h>

#include "../support/ReportStoreFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "config/GlobalReportsDefinition.h"
#include "reports/ClickPathRefs.h"

namespace quarn {
namespace {

std::string VisitorLine(int session, const std::string& address, std::int32_t time,
                        const std::string& referrer) {
    return std::to_string(session) + "\t" + address + "\t-\t0\t0\t1\t{{" + std::to_string(time) + "\t3\t" +
           referrer + "\tnone\t}}\n";
}

// Paid external referrers: every visitor clicks one ad 2 to 5 times a few minutes apart; only
// those with 4 or more clicks are listed, one row per click.
TEST(ClickAbuseEngineReport, AddressSectionListsVisitorsWithFourOrMoreClicks) {
    test::TempDir dir;
    const std::filesystem::path store = dir / "project.db";
    std::string lines;
    std::vector<std::int32_t> sessions;
    const std::pair<const char*, int> planted[] = {
        {"10.0.0.2", 2}, {"10.0.0.3", 3}, {"10.0.0.4", 4}, {"10.0.0.5", 5}, {"10.0.1.5", 5}};
    int session = 100;
    for (const auto& [address, clicks] : planted)
        for (int k = 0; k < clicks; ++k) {
            lines +=
                VisitorLine(session, address, 100000 + session * 10 + k * 240, "evil<script>x</script>.test");
            sessions.push_back(session++);
        }
    dir.Write("extref_usrs", lines);
    dir.Write("long_browsers", "");
    GlobalReportsDefinition definition;
    definition.columns = {{4, "Referrer"}, {0, "Pages"}};
    test::WriteReportRows(store, 21, definition.columns, {{{4, "evil<script>x</script>.test"}, {0, 19}}});
    ClickPathRefBlock block(ClickPathRefsFile(store), 21);
    block.AddRow(1, sessions);
    ASSERT_TRUE(block.Close());

    ClickAbuseSources sources;
    sources.reportId = kPaidReferrerReportId;
    sources.workFolder = dir.path();
    sources.resultStore = store;
    sources.clickPathStore = dir / "projectclp.db";
    sources.proxyFolder = dir / "default";
    sources.definition = &definition;
    test::ScriptedMessages messages;
    ClickFraudEngine engine(sources, {});
    ASSERT_FALSE(engine.LoadFailed());
    ClickAbuseReportServices services;
    services.pageName = [](std::int32_t) { return std::string("/land<b>.html"); };
    const ClickAbuseReport report = BuildEngineReport(engine, kAllRowsText, services);

    const SectionTexts& ips = report.View(ClickAbuseView::Ips);
    const auto rows = [&](const std::string& text, const std::string& address) {
        std::size_t n = 0;
        for (auto p = text.find(address); p != std::string::npos; p = text.find(address, p + 1))
            ++n;
        return n;
    };
    for (const auto& [address, clicks] : planted) {
        SCOPED_TRACE(address);
        EXPECT_EQ(rows(ips.text, address), clicks >= 4 ? static_cast<std::size_t>(clicks) : 0u);
    }
    EXPECT_EQ(report.patternCount, 3);
    EXPECT_EQ(ips.html.find("<script>"), std::string::npos);
    EXPECT_NE(ips.html.find("&lt;script&gt;"), std::string::npos);
    EXPECT_EQ(ips.html.find("<b>"), std::string::npos);
    EXPECT_NE(report.View(ClickAbuseView::Referrers).text.find("only for the Display Network"),
              std::string::npos);
    EXPECT_NE(report.View(ClickAbuseView::All).text.find("(paid external referrers only)"),
              std::string::npos);
    EXPECT_NE(report.View(ClickAbuseView::CountriesAll).csv.find("\"UNRESOLVED\",5,100.00,19,100.00"),
              std::string::npos)
        << report.View(ClickAbuseView::CountriesAll).csv;

    // The headless run's files: every view in three forms, the shown text laid out.
    const std::filesystem::path out = dir / "views";
    std::filesystem::create_directories(out);
    ASSERT_TRUE(WriteClickAbuseViews(report, out));
    for (const char* stem : {"all", "ips", "cookies", "countries-top10", "countries-all", "images",
                             "referrers", "proxies", "browsers", "cities", "regions"})
        for (const char* ext : {".csv", ".html", ".txt"})
            EXPECT_TRUE(std::filesystem::exists(out / (std::string(stem) + ext))) << stem << ext;
    const std::string shown = test::ReadFileBytes(out / "ips.txt");
    EXPECT_EQ(shown.find("BEGIN_TABLE_FORMAT"), std::string::npos);
    EXPECT_EQ(rows(shown, "10.0.0.5"), 5u);
    EXPECT_EQ(test::ReadFileBytes(out / "ips.csv"), ips.csv);
    EXPECT_EQ(test::ReadFileBytes(out / "ips.html").find("<script>"), std::string::npos);
}

} // namespace
} // namespace quarn
