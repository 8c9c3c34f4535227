#include <gtest/gtest.h>

#include <map>

#include "ReportRowsSupport.h"
#include "reports/StatusReport.h"

namespace quarn {
namespace {

using test::At;

class StatusReport : public test::ReportRowsTest {
  protected:
    ItemTextLookup Items() {
        return [this](std::int32_t id) -> std::optional<std::string_view> {
            auto it = items_.find(id);
            if (it == items_.end()) return std::nullopt;
            return std::string_view(it->second);
        };
    }
    std::map<std::int32_t, std::string> items_{
        {1, "/index.html"}, {2, "/" + std::string(299, 'a')}, {3, "/tea"}};
    const std::vector<int> columns_ = {105, 99, 79, 104};
};

TEST_F(StatusReport, RowsPerItemAndStatusWithTheirExplanation) {
    const ResultTable t = Table(34, columns_);
    ASSERT_EQ(t.recordSize, 525);
    definition_.excludeSpider = true;
    const std::int32_t h = At(2009, 3, 7, 10);
    Add({{h, 1, true, 304, 1},
         {h, 1, true, 200, 1},
         {h, 1, true, 304, 1},
         {h, 1, true, 404, 3},
         {h, 1, true, 418, 3}});
    Add({{h, 1, true, 206, 1}, {h, 1, true, 304, 1}, {h, 1, true, 302, 2}});
    Add({{h, 1, true, 301, 1}}).spider = true; // redirects served to spiders are left out
    const ReportOutput out = BuildStatusReport(t, definition_, Inputs(h, h), Items());
    struct Row {
        std::string item;
        const char* code;
        int hits;
        const char* explanation;
    } rows[] = {
        {"/index.html206", "206", 1, "Partial Content (the file was just partially downloaded)"},
        {"/index.html304", "304", 3, "Not Modified"},
        {"/" + std::string(253, 'a') + "302", "302", 1, "Found"},
        {"/tea418", "418", 1, " "},
    };
    ASSERT_EQ(out.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        const auto& r = out.rows[i];
        EXPECT_EQ(le::GetI32(r.data()), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(Text(t, r, 105), rows[i].item);
        EXPECT_EQ(Text(t, r, 99), rows[i].code);
        EXPECT_EQ(Int(t, r, 79), rows[i].hits);
        EXPECT_EQ(Text(t, r, 104), rows[i].explanation);
    }
    EXPECT_TRUE(out.writeTotals);
    EXPECT_TRUE(out.totals.empty());
    EXPECT_FALSE(out.hasReferenceBlock);
}

TEST_F(StatusReport, OnlyPlainAnswersGiveAnEmptyTableWithItsTotalsRow) {
    const ResultTable t = Table(34, columns_);
    Add({{At(2009, 3, 7, 10), 1, true, 200, 1}, {At(2009, 3, 7, 10), 1, true, 404, 9}});
    const ReportOutput out =
        BuildStatusReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), Items());
    EXPECT_TRUE(out.rows.empty());
    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 34, out, {}));
    const auto totals = ReadTableTotals(db_, path_, t.name);
    ASSERT_TRUE(totals);
    EXPECT_TRUE(totals->fields.empty());
}

TEST_F(StatusReport, AnItemWithoutTextShowsAMessageAndWritesNoRow) {
    const ResultTable t = Table(34, columns_);
    Add({{At(2009, 3, 7, 10), 1, true, 302, 1}, {At(2009, 3, 7, 10), 1, true, 302, 77}});
    const ReportOutput out =
        BuildStatusReport(t, definition_, Inputs(At(2009, 3, 7, 10), At(2009, 3, 7, 10)), Items());
    EXPECT_TRUE(out.rows.empty());
    EXPECT_FALSE(out.failure.empty());
    ASSERT_TRUE(WriteReportOutput(db_, path_, t, 34, out, {}));
    EXPECT_TRUE(messages_.Saw("HTTP status report"));
    EXPECT_EQ(db_.getNbRecords(path_, t.name), 0);
    EXPECT_FALSE(ReadTableTotals(db_, path_, t.name));
}

} // namespace
} // namespace quarn
