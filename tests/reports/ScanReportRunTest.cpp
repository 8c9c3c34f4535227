// The report run behind a real scan: the scan's passes over generated logs drive the run through
// its interface, and the cumulative merge of a yearly project's passes gives the reports of one
// run over the same records.
#include <gtest/gtest.h>

#include "../scan/ScanFixture.h"
#include "../scan/ScanWorkerFixture.h"
#include "ScriptedMessages.h"
#include "StoredReport.h"
#include "config/StandardReports.h"
#include "platform/Bytes.h"
#include "reports/CumulativeMerge.h"
#include "reports/GlobalReportsHost.h"
#include "util/FileTypeClassifier.h"

namespace quarn {
namespace {

using test::FakeScanDocument;
using test::NcsaLine;
using test::StoredReport;
namespace code = fieldcode;

// Day 0 (10 Oct) and day 2: visitors 0-39 on the first day, 20-59 on the third, a few pages each.
std::vector<std::string> Day(int day, int from, int to) {
    std::vector<std::string> lines;
    for (int i = from; i < to; ++i)
        for (int page = 0; page < 1 + i % 3; ++page)
            lines.push_back(NcsaLine("10.2.0." + std::to_string(i), day * 86400 + i * 40 + page * 5,
                                     "/p" + std::to_string(page) + ".html"));
    return lines;
}

std::vector<std::vector<unsigned char>> Rows(const std::filesystem::path& store, const char* table) {
    DBInterface db;
    EXPECT_EQ(db.openDatabase(store), 0) << store;
    FieldList f;
    if (db.getFieldsFromTable(store, table, f) != 0) return {};
    DBResultSet rows(f);
    db.select(store, table, rows.getRecordSize(), rows);
    std::vector<std::vector<unsigned char>> out;
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext())
        out.emplace_back(rows.getCurrentRecord(), rows.getCurrentRecord() + rows.getRecordSize());
    return out;
}

class ScanReportRun : public ::testing::Test {
  protected:
    void SetUp() override {
        TheFileTypeClassifier().AddFileType("html", "PAGE");
        TheScanPassState() = ScanPassState{};
        TheScanProgress().Reset();
    }
    void TearDown() override { TheScanProgress().Reset(); }

    void Prepare(FakeScanDocument& doc, int mode) {
        doc.mode = mode;
        for (auto& d : StandardReportDefinitions())
            doc.definitions.emplace(d.ID, d);
        const auto a = doc.Folder() / "1.log", b = doc.Folder() / "2.log";
        test::WriteLines(a, Day(0, 0, 40));
        test::WriteLines(b, Day(2, 20, 60));
        doc.AddLog(a);
        doc.AddLog(b);
    }
    void Pass(FakeScanDocument& doc) {
        ASSERT_TRUE(doc.OpenFirst());
        test::RecordingHost job;
        GlobalReportsHost reports;
        RunLogScan(doc, job, reports);
        EXPECT_EQ(job.finished, 1);
    }
    DefinitionLookup Lookup(const FakeScanDocument& doc) const {
        return [&doc](int id) -> const GlobalReportsDefinition* {
            auto it = doc.definitions.find(id);
            return it == doc.definitions.end() ? nullptr : &it->second;
        };
    }

    test::ScriptedMessages messages_;
};

TEST_F(ScanReportRun, AYearlyProjectInTwoPassesMergesToTheReportsOfOneRun) {
    FakeScanDocument single;
    Prepare(single, 0);
    Pass(single);
    const StoredReport r2(single.RunStorePath(), 2);
    const auto r38 = Rows(single.RunStorePath(), "r_38");
    ASSERT_EQ(r2.size(), 4u);
    ASSERT_EQ(r38.size(), 2u);
    EXPECT_EQ(StoredReport(single.RunStorePath(), 38).Number(1, code::kUniqueVisitors),
              60); // 60 addresses in the month
    EXPECT_NE(StoredReport(single.RunStorePath(), 4).size(),
              0u); // the generators installed on the run wrote theirs too

    FakeScanDocument yearly;
    Prepare(yearly, 2);
    yearly.memory = std::filesystem::file_size(yearly.Folder() / "1.log") * 2 + 100; // the first file only
    std::string error;
    Pass(yearly);
    ASSERT_TRUE(TheScanPassState().moreFiles);
    ASSERT_TRUE(
        MergeIntoCumulative(yearly.RunStorePath(), yearly.CumulativeStorePath(), Lookup(yearly), {}, &error))
        << error;
    yearly.memory = std::uint64_t(1) << 40;
    Pass(yearly);
    EXPECT_FALSE(TheScanPassState().moreFiles);
    ASSERT_TRUE(
        MergeIntoCumulative(yearly.RunStorePath(), yearly.CumulativeStorePath(), Lookup(yearly), {}, &error))
        << error;

    // The totals of every column that counts traffic; the split between people and robots and the
    // returning share rest on what the scan knows within one pass (its page/resource ratio and the
    // addresses it met earlier), which a pass boundary starts afresh.
    const StoredReport merged(yearly.CumulativeStorePath(), 2);
    ASSERT_EQ(merged.size(), 4u);
    const std::size_t total = 3;
    for (int c : {code::kVisits, code::kHits, code::kPagesAccessed})
        EXPECT_EQ(merged.Number(total, c), r2.Number(total, c)) << c;
    EXPECT_DOUBLE_EQ(merged.Real(total, code::kKiloBytes), r2.Real(total, code::kKiloBytes));
    EXPECT_EQ(merged.Count(total, code::kReturningVisitor),
              r2.Count(total, code::kReturningVisitor)); // sessions counted
    EXPECT_EQ(Rows(yearly.CumulativeStorePath(), "r_38"), r38);
    EXPECT_EQ(GetLastSessionNo(ClickPathStoreFor(yearly.RunStorePath())),
              GetLastSessionNo(ClickPathStoreFor(single.RunStorePath())));
}

struct ClickPathDocument : FakeScanDocument {
    bool ClickPathOn() const override { return true; }
};

TEST_F(ScanReportRun, FileHitsOfTheScannedSessionsAreIndexedByTheirSessionRows) {
    TheFileTypeClassifier().AddFileType("zip", "FILE");
    ClickPathDocument doc;
    for (auto& d : StandardReportDefinitions())
        doc.definitions.emplace(d.ID, d);
    // Downloads linked from another site are the file hits a session keeps.
    auto file = [](const char* address, int second, const char* url) {
        return NcsaLine(address, second, url, "-", "", "Mozilla/5.0 (X11; Linux x86_64)",
                        "http://www.other.org/list");
    };
    test::WriteLines(doc.Folder() / "f.log",
                     {NcsaLine("10.3.0.1", 0, "/index.html"), file("10.3.0.1", 5, "/a.zip"),
                      file("10.3.0.1", 9, "/b.zip"), NcsaLine("10.3.0.2", 20, "/index.html"),
                      NcsaLine("10.3.0.3", 30, "/index.html"), file("10.3.0.3", 35, "/c.zip")});
    doc.AddLog(doc.Folder() / "f.log");
    Pass(doc);
    const auto cps = ClickPathStoreFor(doc.RunStorePath());
    const auto master = Rows(cps, kClickPathMasterTable);
    ASSERT_EQ(master.size(), 3u);
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    for (const auto& r : master)
        positions.emplace_back(le::GetI32(r.data() + 24), le::GetI32(r.data() + 28));
    EXPECT_EQ(positions, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 2}, {-1, -1}, {2, 3}}));
    const auto files = Rows(cps, kFilesListTable);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(le::GetI32(files[0].data() + 4), 3); // three entries of 14 bytes
    EXPECT_EQ(le::GetI16(files[0].data() + 8 + 8), 200);
    EXPECT_FALSE(Rows(cps, kClickPathDetailTable).empty());
    DBInterface db;
    ASSERT_EQ(db.openDatabase(cps), 0);
    EXPECT_TRUE(db.hasIndex(cps, kClickPathMasterTable, 1));
}

// The same visitors' records in another month (the generated lines are dated in October).
std::vector<std::string> InMonth(std::vector<std::string> lines, const char* month) {
    for (auto& l : lines)
        l.replace(l.find("/Oct/"), 5, month);
    return lines;
}

TEST_F(ScanReportRun, AMonthlyProjectOverThreeMonthsMergesToTheReportsOfOneRun) {
    std::vector<std::string> lines = Day(0, 0, 30);
    for (const auto& l : InMonth(Day(0, 10, 40), "/Nov/"))
        lines.push_back(l);
    for (const auto& l : InMonth(Day(0, 20, 50), "/Dec/"))
        lines.push_back(l);

    FakeScanDocument single;
    for (auto& d : StandardReportDefinitions())
        single.definitions.emplace(d.ID, d);
    test::WriteLines(single.Folder() / "all.log", lines);
    single.AddLog(single.Folder() / "all.log");
    Pass(single);
    const StoredReport r2(single.RunStorePath(), 2);
    const auto r38 = Rows(single.RunStorePath(), "r_38");
    ASSERT_EQ(r2.size(), 4u);
    EXPECT_GT(r2.Number(3, code::kHits), 0);             // hits a day over the three months
    EXPECT_EQ(r2.Count(3, code::kReturningVisitor), 90); // sessions counted

    FakeScanDocument monthly;
    for (auto& d : StandardReportDefinitions())
        monthly.definitions.emplace(d.ID, d);
    test::WriteLines(monthly.Folder() / "all.log", lines);
    monthly.AddLog(monthly.Folder() / "all.log");
    monthly.mode = 1;
    monthly.lastPeriodMonth = 11;
    ASSERT_TRUE(monthly.OpenFirst());
    std::string error;
    for (std::uint16_t month = 9; month <= 11; ++month) {
        monthly.periodMonth = month;
        test::RecordingHost job;
        GlobalReportsHost reports;
        RunLogScan(monthly, job, reports); // the reader stays open on the next month's first record
        EXPECT_EQ(TheScanPassState().periodEnded, month < 11) << month;
        ASSERT_TRUE(MergeIntoCumulative(monthly.RunStorePath(), monthly.CumulativeStorePath(),
                                        Lookup(monthly), {}, &error))
            << error;
    }
    const StoredReport merged(monthly.CumulativeStorePath(), 2);
    ASSERT_EQ(merged.size(), 4u);
    for (int c : {code::kVisits, code::kHits, code::kPagesAccessed})
        EXPECT_EQ(merged.Number(3, c), r2.Number(3, c)) << c;
    EXPECT_EQ(merged.Count(3, code::kReturningVisitor), r2.Count(3, code::kReturningVisitor));
    EXPECT_DOUBLE_EQ(merged.Real(3, code::kKiloBytes), r2.Real(3, code::kKiloBytes));
    EXPECT_EQ(Rows(monthly.CumulativeStorePath(), "r_38"), r38);
}

} // namespace
} // namespace quarn
