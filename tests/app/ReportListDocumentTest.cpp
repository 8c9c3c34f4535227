#include <gtest/gtest.h>

#include "ReportStoreFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/ReportListDocument.h"
#include "store/LookupCaches.h"

namespace quarn {
namespace {

using test::FixtureRow;

// The quick date filter's stand-in: its own rows for one report.
class FakeDateWindow final : public DateWindowReport {
  public:
    explicit FakeDateWindow(std::int32_t report, std::vector<std::int32_t> visits)
        : report_(report), visits_(visits) {}
    std::int32_t ReportId() const override { return report_; }
    std::unique_ptr<ListRecords> Rows(const std::vector<ResultColumn>&) override {
        class Records final : public ListRecords {
          public:
            explicit Records(std::vector<std::int32_t> v) : v_(std::move(v)) {}
            std::size_t Count() const override { return v_.size(); }
            std::int32_t Key(std::size_t i) const override { return static_cast<std::int32_t>(i + 1); }
            ResultCell Cell(std::size_t i, std::size_t c) const override {
                ResultCell cell;
                if (c == 0) {
                    cell.kind = CellKind::Text;
                    cell.text = "window " + std::to_string(i);
                } else if (c == 1) {
                    cell.kind = CellKind::Integer;
                    cell.number = v_[i];
                }
                return cell;
            }

          private:
            std::vector<std::int32_t> v_;
        };
        return std::make_unique<Records>(visits_);
    }
    void GetVisitorsForKey(std::string_view, std::vector<std::int32_t>&) const override {}

  private:
    std::int32_t report_;
    std::vector<std::int32_t> visits_;
};

class ReportListDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        doc.SetProjectPaths();
        ASSERT_TRUE(doc.LoadProjectDatabase());
        std::vector<FixtureRow> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back({{89, "2024/5/" + std::to_string(i + 1)}, {81, visits[i]}});
        test::WriteReportRows(doc.resultStorePath, 4, Daily().columns, rows);
    }
    GlobalReportsDefinition& Daily() { return doc.project.reportDefinitions.at(4); }
    std::multiset<std::string> Visits(const ReportListContent& c) {
        std::multiset<std::string> out;
        for (std::size_t r : c.topRows)
            out.insert(c.rows[r].Shown(c.columns[1].cell));
        return out;
    }

    test::TempDir data;
    test::ScriptedMessages messages;
    CDaoViewDoc doc{data.path()};
    const std::int32_t visits[10] = {5, 90, 1, 70, 3, 8, 60, 2, 4, 7};
};

TEST_F(ReportListDocumentTest, AMaximumReadsTheFirstRecordsOfTheSortFieldBothWays) {
    Daily().defSortCol = 2;
    Daily().max_number_displayed = 3;
    Daily().int_col10 = 1;
    ReportListLoad load = LoadReportList(doc, 4, {}, {});
    ASSERT_EQ(load.outcome, ReportListOutcome::Shown) << load.reason;
    EXPECT_EQ(Visits(load.content), (std::multiset<std::string>{"1", "2", "3"}));
    Daily().int_col10 = 0;
    load = LoadReportList(doc, 4, {}, {});
    EXPECT_EQ(Visits(load.content), (std::multiset<std::string>{"90", "70", "60"}));
    Daily().max_number_displayed = -1;
    EXPECT_EQ(LoadReportList(doc, 4, {}, {}).content.topRows.size(), 10u);
    Daily().max_number_displayed = 3;
    EXPECT_EQ(LoadReportList(doc, 43, {}, {}).outcome, ReportListOutcome::Cleared) << "no r_43 in the store";
}

TEST_F(ReportListDocumentTest, TheDateWindowDecidesTheRowsWhateverTheTableSize) {
    Daily().defSortCol = 2;
    Daily().max_number_displayed = 3; // the table holds 10 rows
    Daily().int_col10 = 0;            // descending
    FakeDateWindow window(4, {11, 44, 22, 33});
    ReportListOptions options;
    options.dateWindow = &window;
    const ReportListLoad load = LoadReportList(doc, 4, options, {});
    ASSERT_EQ(load.outcome, ReportListOutcome::Shown);
    EXPECT_EQ(Visits(load.content), (std::multiset<std::string>{"44", "33", "22"}))
        << "the window's rows, limited after the default sort";

    FakeDateWindow other(21, {1});
    options.dateWindow = &other;
    EXPECT_EQ(Visits(LoadReportList(doc, 4, options, {}).content),
              (std::multiset<std::string>{"90", "70", "60"}));
}

TEST_F(ReportListDocumentTest, AReportWithoutDefinitionOrStoreClearsTheList) {
    EXPECT_EQ(LoadReportList(doc, 0, {}, {}).outcome, ReportListOutcome::Unchanged);
    EXPECT_EQ(LoadReportList(doc, 9999, {}, {}).outcome, ReportListOutcome::Cleared);
    EXPECT_EQ(LoadReportList(doc, 5, {}, {}).outcome, ReportListOutcome::Cleared) << "no r_5 in the store";
    doc.resultStorePath = data / "missing" / "General.db";
    const ReportListLoad gone = LoadReportList(doc, 4, {}, {});
    EXPECT_EQ(gone.outcome, ReportListOutcome::Cleared);
    EXPECT_FALSE(gone.reason.empty());
    EXPECT_TRUE(messages.shown().empty()) << "a failed read is an answer, not a box";
}

TEST_F(ReportListDocumentTest, TheCustomReportReadsItsOwnStore) {
    EXPECT_EQ(ReportListStore(doc, 42), doc.resultStorePath.parent_path() / "cust_rep.db");
    test::WriteReportRows(ReportListStore(doc, 42), 42, doc.project.reportDefinitions.at(42).columns, {{}});
    EXPECT_EQ(LoadReportList(doc, 42, {}, {}).outcome, ReportListOutcome::Shown);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(ReportListPageTable, ReportSixMapsPageNamesFromTheClickPathStore) {
    test::TempDir data;
    CDaoViewDoc doc(data.path());
    const auto clp = data / "Generalclp.db";
    DBInterface store;
    ASSERT_EQ(store.createDatabase(clp), 0);
    ASSERT_EQ(store.openDatabase(clp), 0);
    ASSERT_EQ(AppendNumberedTexts(store, clp, kPagesTable, {{4, "/a.html"}, {9, "/b.html"}}, 1), 0);
    store.closeDatabase(clp);
    BuildPageTableReport(doc, data / "pagesInbounds", data / "pagesOutbounds", clp);
    EXPECT_EQ(doc.FindIdInNameMap("/b.html"), 9);
    EXPECT_EQ(doc.FindIdInNameMap("/c.html"), -1);
    EXPECT_TRUE(doc.inboundBlockOffsets.empty()) << "no history files yet";
}

} // namespace
} // namespace quarn
