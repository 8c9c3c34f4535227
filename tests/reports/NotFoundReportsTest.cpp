#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReportRowsSupport.h"
#include "reports/NotFoundReports.h"
#include "visitors/Error404Manager.h"

namespace quarn::test {
namespace {

const std::vector<int> kWithLines = {2, 4, 79, 90, 90, 74}; // page, referrer, hits, first, last, owner
const std::vector<int> kWithoutLines = {2, 4, 79, 74};

class NotFoundReportsTest : public ReportRowsTest {
  protected:
    PageTextLookup Pages() {
        return [this](std::int32_t id) -> std::optional<std::string_view> {
            auto it = pageTexts_.find(id);
            return it == pageTexts_.end() ? std::nullopt : std::optional<std::string_view>(it->second);
        };
    }
    struct Row {
        std::int32_t key;
        std::string page, referrer;
        std::int32_t hits, first, last, owner;
    };
    static std::vector<Row> Rows(const ResultTable& t, const ReportOutput& out) {
        std::vector<Row> rows;
        const bool lines = t.columns.size() == 6;
        for (const auto& r : AllRows(out)) {
            const std::string page = Text(t, r, 2), referrer = Text(t, r, 4);
            rows.push_back({le::GetI32(r.data()), page, referrer, Int(t, r, 79), lines ? Int(t, r, 90, 0) : 0,
                            lines ? Int(t, r, 90, 1) : 0, Int(t, r, 74)});
        }
        return rows;
    }
    std::map<std::int32_t, std::string_view> pageTexts_ = {
        {1, "/gone.html"}, {2, "/old/"}, {3, "/favicon.ico"}, {4, "/twin.html"}};
};

TEST_F(NotFoundReportsTest, LinesAreCountedAlikeByTheCounterAndTheReader) {
    const std::string longLine(5000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t next;
    };
    const Case cases[] = {
        {"empty", "", 1},
        {"two lines", "a\nb\n", 3},
        {"a blank line counts", "a\n\nb\n", 4},
        {"a line longer than the old buffer counts once", longLine + "\nz\n", 3},
        {"a last line without its break counts", "a\nb", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.Write(kErr404FileName, c.bytes);
        const std::int32_t next = CountErr404Lines(file);
        EXPECT_EQ(next, c.next);
        ASSERT_TRUE(AppendErr404Lines(file, {"new line\n", "with\nbreak"}));
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadErr404Lines(file, next, next + 1, lines));
        EXPECT_EQ(lines, (std::vector<std::string>{"new line", "with break"}));
        EXPECT_EQ(CountErr404Lines(file), next + 2);
    }
    TempDir dir;
    const auto missing = dir / kErr404FileName;
    EXPECT_EQ(CountErr404Lines(missing), 1);
    EXPECT_TRUE(std::filesystem::exists(missing)); // created, as the first append would
    std::vector<std::string> lines;
    EXPECT_FALSE(ReadErr404Lines(missing, -1, -1, lines));
    EXPECT_FALSE(ReadErr404Lines(missing, 1, 1, lines));
    EXPECT_FALSE(ReadErr404Lines(dir / "no" / "such", 1, 1, lines));
    EXPECT_EQ(CountErr404Lines(dir / "no" / "such"), 1);
}

TEST_F(NotFoundReportsTest, EachReferrerRowsRangeSelectsExactlyItsRawLinesAcrossBothReports) {
    const auto file = dir_ / kErr404FileName;
    std::string earlier;
    for (int i = 1; i <= 40; ++i)
        earlier += "earlier " + std::to_string(i) + "\n";
    dir_.Write(kErr404FileName, earlier);

    Error404Manager manager(dir_.path());
    const std::string longRaw = "10.0.0.1 GET /gone.html " + std::string(3500, 'q');
    manager.RecordHit(1, "/gone.html", "-", "typed 1");
    manager.RecordHit(1, "/gone.html", "http://www.example.com/links.html", longRaw);
    manager.RecordHit(1, "/gone.html", "-", "typed 2");
    manager.RecordHit(3, "/favicon.ico", "-", "no line kept");
    manager.RecordHit(9, "/unknown", "-", "page table lacks it");

    std::int32_t next = CountErr404Lines(file);
    ASSERT_EQ(next, 41);
    const ResultTable t13 = Table(13, kWithLines);
    NotFoundOutput r13 = BuildNotFoundReport(t13, InternalNotFoundPages(manager), Pages(), next);
    ASSERT_TRUE(AppendErr404Lines(file, r13.lines));

    External404PageMap outside;
    outside[2].hitCount = 3; // one of them a favicon request: counted, no line
    outside[2].linesByReferrer["http://other.example/a"] = {"outside a1", "outside a2"};
    const ResultTable t12 = Table(12, kWithLines);
    NotFoundOutput r12 = BuildNotFoundReport(t12, ExternalNotFoundPages(outside), Pages(), next);
    ASSERT_TRUE(AppendErr404Lines(file, r12.lines));
    EXPECT_EQ(CountErr404Lines(file), next);

    auto linesOf = [&](const Row& r) {
        std::vector<std::string> lines;
        ReadErr404Lines(file, r.first, r.last, lines);
        return lines;
    };
    const std::vector<Row> rows13 = Rows(t13, r13.out);
    ASSERT_EQ(rows13.size(), 5u);
    // Page 1 (3 hits): its referrer rows, then the parent; "-" reads "No Referer" and sorts first.
    EXPECT_EQ(rows13[0].key, 2);
    EXPECT_EQ(rows13[0].referrer, "No Referer");
    EXPECT_EQ(rows13[0].hits, 2);
    EXPECT_EQ(rows13[0].first, 41);
    EXPECT_EQ(linesOf(rows13[0]), (std::vector<std::string>{"typed 1", "typed 2"}));
    EXPECT_EQ(rows13[1].referrer, "example.com/links.html");
    EXPECT_EQ(linesOf(rows13[1]), (std::vector<std::string>{longRaw}));
    EXPECT_EQ(rows13[2].key, 1);
    EXPECT_EQ(rows13[2].hits, 3);
    EXPECT_EQ(rows13[2].referrer, "");
    EXPECT_EQ(rows13[2].owner, 0);
    EXPECT_EQ(rows13[0].owner, 1);
    // The favicon page: its hit is counted, no line was kept.
    EXPECT_EQ(rows13[3].page, "/favicon.ico");
    EXPECT_EQ(rows13[3].first, -1);
    EXPECT_EQ(rows13[3].last, -1);
    EXPECT_EQ(rows13[4].key, 4);

    const std::vector<Row> rows12 = Rows(t12, r12.out);
    ASSERT_EQ(rows12.size(), 2u);
    EXPECT_EQ(rows12[0].first, 44); // after report 13's three lines
    EXPECT_EQ(linesOf(rows12[0]), (std::vector<std::string>{"outside a1", "outside a2"}));
    EXPECT_EQ(rows12[1].hits, 3);
    ASSERT_EQ(r13.out.totals.size(), 1u);
    EXPECT_EQ(r13.out.totals[0].integer, 4); // page 9 gives no row and no share of the total
}

TEST_F(NotFoundReportsTest, PagesComeByHitsHigherIdFirstAndOwnersFollowTheCountWithoutLineColumns) {
    std::vector<NotFoundPage> pages(3);
    pages[0].pageId = 1;
    pages[0].hits = 2;
    pages[0].referrers["-"].hits = 2;
    pages[1].pageId = 4;
    pages[1].hits = 2;
    pages[1].referrers["b.html"].hits = 1;
    pages[1].referrers["a.html"].hits = 1;
    pages[2].pageId = 2;
    pages[2].hits = 7;
    pages[2].referrers[std::string(300, 'r')].hits = 7;
    pages[2].referrers[std::string(300, 'r')].lines = {"kept"};
    std::int32_t next = 5;
    const ResultTable t = Table(13, kWithoutLines);
    NotFoundOutput out = BuildNotFoundReport(t, pages, Pages(), next);
    EXPECT_EQ(next, 5); // no line columns: nothing to append
    EXPECT_TRUE(out.lines.empty());
    const std::vector<Row> rows = Rows(t, out.out);
    std::vector<std::pair<std::int32_t, std::int32_t>> keysAndOwners;
    for (const Row& r : rows)
        keysAndOwners.emplace_back(r.key, r.owner);
    EXPECT_EQ(keysAndOwners, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                                 {2, 1}, {1, 0}, {4, 3}, {5, 3}, {3, 0}, {7, 6}, {6, 0}}));
    EXPECT_EQ(rows[0].referrer.size(), 254u);
    EXPECT_EQ(rows[2].page, "/twin.html");
    EXPECT_EQ(rows[2].referrer, "a.html");
    EXPECT_EQ(rows[5].referrer, "No Referer");

    const NotFoundOutput none = BuildNotFoundReport(t, {}, Pages(), next);
    EXPECT_TRUE(AllRows(none.out).empty());
    EXPECT_FALSE(none.out.writeTotals);
}

TEST_F(NotFoundReportsTest, LinesThatCouldNotBeKeptLeaveNoRangeBehind) {
    std::vector<NotFoundPage> pages(2);
    pages[0].pageId = 1;
    pages[0].hits = 3;
    pages[0].referrers["-"] = {1, {"raw"}};
    pages[0].referrers["x.html"] = {2, {}};
    pages[1].pageId = 2;
    pages[1].hits = 2;
    pages[1].referrers["y.html"] = {2, {"raw 2", "raw 3"}};
    std::int32_t next = 1;
    const ResultTable t = Table(13, kWithLines);
    NotFoundOutput out = BuildNotFoundReport(t, pages, Pages(), next);
    const std::vector<Row> before = Rows(t, out.out);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(before[0].first, 1);
    ASSERT_EQ(before[3].first, 2);
    ASSERT_EQ(before[3].last, 3);
    ForgetLineRanges(t, out);
    const std::vector<Row> after = Rows(t, out.out);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        // The ranged rows lose their range; the others (parents read 0, 0) keep theirs.
        EXPECT_EQ(after[i].first, before[i].first > 0 ? -1 : before[i].first) << i;
        EXPECT_EQ(after[i].last, before[i].first > 0 ? -1 : before[i].last) << i;
        EXPECT_EQ(
            std::tie(after[i].key, after[i].page, after[i].referrer, after[i].hits, after[i].owner),
            std::tie(before[i].key, before[i].page, before[i].referrer, before[i].hits, before[i].owner))
            << i;
    }
    EXPECT_TRUE(out.lines.empty());
}

} // namespace
} // namespace quarn::test
