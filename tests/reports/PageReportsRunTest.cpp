#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "StoredReport.h"
#include "TempDir.h"
#include "reports/NotFoundReports.h"
#include "reports/PageHistory.h"
#include "reports/PageReportsRun.h"
#include "store/ReportFieldCode.h"
#include "util/FileTypeClassifier.h"
#include "visitors/Error404Manager.h"

namespace quarn::test {
namespace {

class PageReportsRunTest : public ::testing::Test {
  protected:
    std::filesystem::path Store() const { return dir_ / "General.db"; }

    static void Page(ClickPathSession& s, std::int32_t page, std::int32_t referrer, std::int16_t kind) {
        SessionPageHit h;
        h.pageId = page;
        h.referrerId = referrer;
        h.referrerClass = kind;
        h.day = s.firstHitTime - s.firstHitTime % kSecondsPerDay;
        h.time = s.firstHitTime + 10 * static_cast<std::int32_t>(s.pageHits.size());
        s.pageHits.push_back(h);
    }
    static void Hit(ClickPathSession& s, std::int32_t item, std::int16_t status, std::uint8_t kind) {
        SessionHitRecord h;
        h.pageId = item;
        h.time = s.firstHitTime;
        h.status = status;
        h.kind = kind;
        h.kiloBytes = 5.0f;
        h.referrerPageId = 1;
        s.hits.push_back(h);
    }

    ScriptedMessages messages_;
    TempDir dir_;
    StandardDefinitions defs_;
    LookupCaches caches_;
};

TEST_F(PageReportsRunTest, ARunWritesThePageFileItemQueryAndMissingPageReportsAndThePageHistory) {
    caches_.pages.Insert("/index.html", 1);
    caches_.pages.Insert("/news.html", 2);
    caches_.pages.Insert("/get/tool.zip", 3);
    caches_.pages.Insert("/gone.html", 4);
    caches_.pages.Insert("/lost.html", 5);
    ReportPass pass(Noon(2009, 3, 7));
    FixtureSession first;
    first.hits = 3;
    ClickPathSession& a = pass.Add(first);
    Page(a, 1, 7, kExternalReferrer);
    Page(a, 2, 1, kInternalReferrer);
    Hit(a, 1, 200, 1);
    Hit(a, 3, 200, 2);
    FixtureSession second;
    second.start = 600;
    second.hits = 1;
    second.pages = 1;
    second.address = "10.0.0.2";
    ClickPathSession& b = pass.Add(second);
    Page(b, 2, 1, kInternalReferrer);
    Hit(b, 2, 200, 1);

    Error404Manager errors(dir_.path());
    errors.RecordHit(4, "/gone.html", "-", "10.0.0.1 GET /gone.html 404");
    External404PageMap outside;
    outside[5].hitCount = 1;
    outside[5].linesByReferrer["http://other.example/"] = {"10.0.0.9 GET /lost.html 404"};
    const std::string earlier = "old line\n";
    dir_.Write(kErr404FileName, earlier);

    ReportRunSetup setup = SetupFor(Store(), pass);
    setup.caches = &caches_;
    PageHistory inbound;
    PageReportsContext context;
    context.errors404 = &errors;
    context.external404 = &outside;
    context.pageInbounds = &inbound;
    context.isFile = [](std::string_view t) { return t.ends_with(".zip"); };
    test::ReportRunOptions options;
    options.make = [&context](const ReportRunSetup& s) {
        auto run = std::make_unique<GlobalReports>(s);
        InstallPageReports(*run, context);
        return run;
    };
    test::RunReports(setup, pass.Root(), defs_.Lookup(), options);

    const StoredReport r6(Store(), 6, &defs_[6]);
    std::map<std::string, std::int64_t> hitsByPage;
    for (std::size_t row = 0; row < r6.size(); ++row)
        hitsByPage[r6.Text(row, fieldcode::kPages)] = r6.Number(row, fieldcode::kPagesAccessed);
    EXPECT_EQ(hitsByPage, (std::map<std::string, std::int64_t>{{"/index.html", 1}, {"/news.html", 2}}));

    const StoredReport r7(Store(), 7, &defs_[7]);
    ASSERT_EQ(r7.size(), 1u);
    EXPECT_EQ(r7.Text(0, fieldcode::kFiles), "/get/tool.zip");

    const StoredReport r37(Store(), 37, &defs_[37]);
    EXPECT_EQ(r37.size(), 6u); // three items, each with its referrer page

    // Report 13 then report 12: each referrer row's range selects its raw line after the old one.
    std::vector<std::pair<int, std::vector<std::string>>> linesByReport;
    for (int id : {13, 12}) {
        const StoredReport report(Store(), id, &defs_[id]);
        ASSERT_TRUE(report.Reader().DefinitionMatches()) << id;
        ASSERT_EQ(report.size(), 2u);
        // The referrer row comes first; its two hidden columns are the first and the last line.
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadErr404Lines(
            dir_ / kErr404FileName, static_cast<std::int32_t>(report.Number(0, fieldcode::kHiddenLong, 0)),
            static_cast<std::int32_t>(report.Number(0, fieldcode::kHiddenLong, 1)), lines));
        linesByReport.emplace_back(id, lines);
    }
    EXPECT_EQ(linesByReport[0].second, (std::vector<std::string>{"10.0.0.1 GET /gone.html 404"}));
    EXPECT_EQ(linesByReport[1].second, (std::vector<std::string>{"10.0.0.9 GET /lost.html 404"}));
    EXPECT_TRUE(errors.Counts().empty()); // the 404 store starts the next run empty

    // The inbound history went to the document's map and to the project folder.
    EXPECT_EQ(inbound.ToMap().at(2).begin()->second.count, 2);
    const auto index = IndexPageHistoryFile(dir_ / kPagesInboundsFileName);
    ASSERT_TRUE(index.count(2));
    PageDayMap days;
    LoadPageHistoryRecord(dir_ / kPagesInboundsFileName, index.at(2), days);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days.begin()->second.keys.at(1), 2);
    EXPECT_TRUE(std::filesystem::exists(dir_ / kPagesOutboundsFileName));
    EXPECT_TRUE(messages_.shown().empty()) << messages_.shown().front().text;
}

} // namespace
} // namespace quarn::test
