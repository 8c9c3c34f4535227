#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "reports/NotFoundReports.h"
#include "reports/PageHistory.h"
#include "reports/PageReportsRun.h"
#include "store/DBResultSet.h"
#include "util/FileTypeClassifier.h"
#include "visitors/Error404Manager.h"

namespace quarn::test {
namespace {

class PageReportsRunTest : public ::testing::Test {
  protected:
    std::filesystem::path Store() const { return dir_ / "General.db"; }

    // Every row of a table, field by field as texts or numbers.
    std::vector<DBResultSet> Select(const char* table) {
        std::vector<DBResultSet> out;
        DBInterface db;
        EXPECT_EQ(db.openDatabase(Store()), 0);
        FieldList fields;
        if (db.getFieldsFromTable(Store(), table, fields) != 0) return out;
        DBResultSet rows(fields);
        EXPECT_GE(db.select(Store(), table, rows.getRecordSize(), rows), 0);
        out.push_back(std::move(rows));
        return out;
    }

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
    PageHistoryMap inbound;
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

    auto r6 = Select("r_6");
    ASSERT_EQ(r6.size(), 1u);
    std::map<std::string, std::int32_t> hitsByPage;
    for (bool ok = r6[0].moveFirst(); ok; ok = r6[0].moveNext())
        hitsByPage[r6[0].getText(1)] = r6[0].getLong(2);
    EXPECT_EQ(hitsByPage, (std::map<std::string, std::int32_t>{{"/index.html", 1}, {"/news.html", 2}}));

    auto r7 = Select("r_7");
    ASSERT_EQ(r7.size(), 1u);
    ASSERT_EQ(r7[0].getCount(), 1u);
    r7[0].moveFirst();
    EXPECT_EQ(r7[0].getText(1), "/get/tool.zip");

    auto r37 = Select("r_37");
    ASSERT_EQ(r37.size(), 1u);
    EXPECT_EQ(r37[0].getCount(), 6u); // three items, each with its referrer page

    // Report 13 then report 12: each referrer row's range selects its raw line after the old one.
    std::vector<std::pair<std::string, std::vector<std::string>>> linesByTable;
    for (const char* table : {"r_13", "r_12"}) {
        auto rows = Select(table);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].getCount(), 2u);
        rows[0].moveFirst(); // the referrer row comes first
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadErr404Lines(dir_ / kErr404FileName, rows[0].getLong(4), rows[0].getLong(5), lines));
        linesByTable.emplace_back(table, lines);
    }
    EXPECT_EQ(linesByTable[0].second, (std::vector<std::string>{"10.0.0.1 GET /gone.html 404"}));
    EXPECT_EQ(linesByTable[1].second, (std::vector<std::string>{"10.0.0.9 GET /lost.html 404"}));
    EXPECT_TRUE(errors.Counts().empty()); // the 404 store starts the next run empty

    // The inbound history went to the document's map and to the project folder.
    EXPECT_EQ(inbound.at(2).begin()->second.count, 2);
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
