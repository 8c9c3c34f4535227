#include "EngineFixture.h"

#include <map>
#include <string>

#include "output/RecPerTimeConverter.h"
#include "store/LookupCaches.h"
#include "visitors/RunDictionaryLoads.h"

namespace quarn::test {
namespace {

class KeyRowReport : public EngineTest {
  protected:
    // Three sessions: a paid first visit with a cookie, a returning visitor, a robot.
    void ThreeSessions() {
        ClickPathSession& first =
            AddSession({.start = 0, .duration = 60, .pages = 2, .cookie = "c1", .goals = {{8, 1}}});
        first.paidClick = true;
        AddSession({.start = 3600, .duration = 125, .pages = 4, .returning = true, .goals = {{7, 1}}});
        AddSession({.start = 7200, .duration = 30, .pages = 9, .robot = true, .goals = {{7, 1}, {8, 1}}});
    }
    RefererStat ThreeSessionStat() {
        const std::int32_t t = pass.FirstTime();
        return StatOf({{0, t}, {1, t + 3600}, {0, t + 10}, {2, t + 7200}}, 1);
    }
    ReportTask Task(int id, const RefererStatMap& source, ReportFilterCondition* filter = nullptr) {
        return TaskOf(doc.definitions.at(id), id == 16 ? kReportKindKeyRowsPages : kReportKindKeyRows,
                      &source, filter ? filter : &noFilter);
    }
    std::vector<unsigned char> OnlyRow(int id) {
        const auto rows = StoredRows(Store(), "r_" + std::to_string(id));
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? std::vector<unsigned char>(1000, 0) : rows[0];
    }
    std::filesystem::path Refs() const { return ClickPathRefsFile(Store()); }
    std::filesystem::path Clp() const { return ClickPathStoreFor(Store()); }
};

TEST_F(KeyRowReport, EveryCellOfARowOfTheFourReferencedReports) {
    ThreeSessions();
    doc.base = 100;
    doc.prices["red shoes"] = {1.5f, 0};
    const std::int32_t t0 = pass.FirstTime();
    for (int id : {16, 18, 19, 21}) {
        doc.AddGoal(id, 7, kActionVisitPage, true, t0 - 1, t0 + 5000); // dated: the first two sessions
        doc.AddGoal(id, 8, kActionComingBack);                         // over first visits only
    }
    RefererStatMap source;
    source.emplace("red shoes", ThreeSessionStat());
    Run({Task(16, source), Task(18, source), Task(19, source), Task(21, source)});
    EXPECT_TRUE(messages.shown().empty()) << (messages.shown().empty() ? "" : messages.shown()[0].text);

    for (int id : {16, 18, 19, 21}) {
        SCOPED_TRACE(id);
        const ResultTable t = Layout(id);
        const auto row = OnlyRow(id);
        EXPECT_EQ(IntAt(row, 0), 1);
        EXPECT_EQ(TextAt(row, t.columns[0].offset), "red shoes");
        for (const auto& c : t.columns) {
            SCOPED_TRACE(c.code);
            const int at = c.offset;
            switch (c.code) {
            case kCodeVisits:
                EXPECT_EQ(IntAt(row, at), 4);
                break;
            case kCodeSessions:
                EXPECT_EQ(IntAt(row, at), 3);
                break;
            case kCodeAvgPages: // 2 and 4 pages, the robot counted with their mean of 3
                EXPECT_EQ(TextAt(row, at), "3.00");
                EXPECT_EQ(IntAt(row, at + 12), 9);
                EXPECT_EQ(IntAt(row, at + 16), 3);
                break;
            case kCodeAvgTime:
                EXPECT_EQ(TextAt(row, at), "1:32");
                break; // (60 + 125) / 2 s
            case kCodeReturning:
            case kCodePaidSearch:
            case kCodeCookies:
                EXPECT_EQ(TextAt(row, at), "33.33");
                EXPECT_EQ(IntAt(row, at + 7), 3);
                break;
            case kCodePrice:
                EXPECT_EQ(TextAt(row, at), "  1.50");
                break;
            case kCumulativeGoalBits + 7: // two sessions in the window, the second converted
                EXPECT_EQ(TextAt(row, at), " 50.00");
                EXPECT_EQ(IntAt(row, at + 21), 2);
                break;
            case kGoalFieldBit + 8: // one first visit, converted
                EXPECT_EQ(TextAt(row, at), "100.00");
                EXPECT_EQ(IntAt(row, at + 21), 1);
                break;
            default:
                break;
            }
        }
        EXPECT_EQ(ReadRowRefs(Refs(), id, 1), (std::vector<std::int32_t>{101, 102, -1}));
        EXPECT_EQ(Totals(Store(), "r_" + std::to_string(id) + "_table_avg"),
                  (std::vector<std::string>{"9", "3"}));
        RecPerTimeConverter records(dir.path(), 0);
        records.SetReport(id);
        records.SetFieldTypes(doc.definitions.at(id).columns);
        ASSERT_EQ(records.LoadAndAggregate(0, INT32_MAX), 1);
        ASSERT_EQ(records.Keys().count("red shoes"), 1u);
        EXPECT_EQ(records.Keys().at("red shoes").visitorIds, (std::vector<std::int32_t>{101, 102, 103}));
    }
    const auto distribution = StoredRows(Store(), kDistributionTable);
    ASSERT_EQ(distribution.size(), 12u) << "three pages values per report";
    EXPECT_EQ(IntAt(distribution[11], 0), 12) << "the keys run on over the reports";
    EXPECT_EQ(TextAt(distribution[0], 4), "r016-0000001-00");
    EXPECT_EQ(IntAt(distribution[0], 20), 2);
    EXPECT_EQ(IntAt(distribution[0], 24), 1);
    EXPECT_EQ(Totals(Store(), "r_19"), (std::vector<std::string>{"4", "3"}));
    EXPECT_EQ(pass.Root().GetEntryAt(2)->GetSession()->searchPhraseNumber, 0);
    EXPECT_EQ(pass.Root().GetEntryAt(2)->GetSession()->wordSetNumber, 0);
}

TEST_F(KeyRowReport, KeysAreCutToTheirColumnAndKnownPhrasesKeepTheirNumber) {
    AddSession({.start = 0});
    AddSession({.start = 60});
    const std::string longPhrase(300, 'p');
    const std::string exact(255, 'e');
    RefererStatMap phrases;
    phrases.emplace(longPhrase, StatOf({{0, pass.FirstTime()}}));
    phrases.emplace(exact, StatOf({{1, pass.FirstTime() + 60}}));
    RefererStatMap wordSets;
    wordSets.emplace("red shoes", StatOf({{0, pass.FirstTime()}}));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Run({Task(18, wordSets), Task(19, phrases)});
        const auto rows = StoredRows(Store(), "r_19");
        ASSERT_EQ(rows.size(), 2u);
        const int key = Layout(19).columns[0].offset;
        EXPECT_EQ(TextAt(rows[0], key), std::string(254, 'e'))
            << "a key of the column's width loses its last character";
        EXPECT_EQ(TextAt(rows[1], key), std::string(254, 'p'));
        // The phrases keep their numbers from the first run; the word set is numbered anew.
        EXPECT_EQ(pass.Root().GetEntryAt(1)->GetSession()->searchPhraseNumber, 0);
        EXPECT_EQ(pass.Root().GetEntryAt(0)->GetSession()->searchPhraseNumber, 1);
        EXPECT_EQ(pass.Root().GetEntryAt(0)->GetSession()->wordSetNumber, run);
    }
    std::vector<std::pair<std::int32_t, std::string>> stored;
    ReadNumberedTexts(Clp(), SearchPhrasesTable(false), [&](std::int32_t n, std::string_view text) {
        stored.emplace_back(n, std::string(text));
    });
    EXPECT_EQ(stored.size(), 2u) << "no phrase is entered twice";
    EXPECT_EQ(LoadWordSets(Clp(), *doc.cookies), 1);
}

// Pages values met out of order and repeated: each value is one record, in ascending order, with
// the number of sessions that have it (an excluded session with the others' mean).
TEST_F(KeyRowReport, ARowsDistributionCountsEachPagesValueOnceInAscendingOrder) {
    for (const std::int32_t pages : {5, 2, 5, 3})
        AddSession({.start = 60 * pages, .duration = 10, .pages = pages});
    AddSession({.start = 600, .pages = 40, .robot = true});
    const std::int32_t t = pass.FirstTime();
    RefererStatMap source;
    source.emplace("blue lamp", StatOf({{0, t}, {1, t + 1}, {2, t + 2}, {3, t + 3}, {4, t + 4}}));
    Run({Task(18, source)});
    const ResultTable table = Layout(18);
    const auto row = OnlyRow(18);
    const int at = OffsetOf(table, kCodeAvgPages);
    EXPECT_EQ(TextAt(row, at), "3.60"); // (5 + 2 + 5 + 3 + 15 / 4) / 5
    EXPECT_EQ(IntAt(row, at + 12), 18);
    EXPECT_EQ(IntAt(row, at + 16), 5);
    const auto distribution = StoredRows(Store(), kDistributionTable);
    std::vector<std::pair<std::int32_t, std::int32_t>> records;
    for (const auto& r : distribution) {
        EXPECT_EQ(TextAt(r, 4), "r018-0000001-00");
        records.emplace_back(IntAt(r, 20), IntAt(r, 24));
    }
    EXPECT_EQ(records, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 1}, {3, 2}, {5, 2}}));
    EXPECT_EQ(Totals(Store(), "r_18_table_avg"), (std::vector<std::string>{"10", "5"}));
}

TEST_F(KeyRowReport, RowsOfSharedAndDistinctCellsEachKeepTheirOwnAndTheirDistributionKey) {
    // Twelve rows of one session each: the text cells repeat over the rows, and the row numbers
    // of the distribution keys count past a carry.
    const std::int32_t t = pass.FirstTime();
    RefererStatMap pages;
    for (int i = 0; i < 12; ++i) {
        AddSession(
            {.start = 3600 * i, .duration = i % 2 ? 125 : 60, .pages = 1 + i % 3, .returning = i % 4 == 1});
        char key[16];
        std::snprintf(key, sizeof key, "/p%02d.html", i);
        pages.emplace(key, StatOf({{i, t + 3600 * i}, {i, t + 3600 * i + 5}}, i % 3 == 0));
    }
    Run({Task(16, pages), Task(18, pages)});
    for (const int id : {16, 18}) {
        SCOPED_TRACE(id);
        const ResultTable table = Layout(id);
        const auto rows = StoredRows(Store(), "r_" + std::to_string(id));
        ASSERT_EQ(rows.size(), 12u);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            const auto& row = rows[static_cast<std::size_t>(i)];
            char key[16];
            std::snprintf(key, sizeof key, "/p%02d.html", i);
            EXPECT_EQ(IntAt(row, 0), i + 1);
            EXPECT_EQ(TextAt(row, table.columns[0].offset), key);
            for (const auto& c : table.columns)
                switch (c.code) {
                case kCodeVisits:
                    EXPECT_EQ(IntAt(row, c.offset), 2);
                    break;
                case kCodeSessions:
                    EXPECT_EQ(IntAt(row, c.offset), 1);
                    break;
                case kCodeAvgPages:
                    EXPECT_EQ(TextAt(row, c.offset), std::to_string(1 + i % 3) + ".00");
                    EXPECT_EQ(IntAt(row, c.offset + 12), 1 + i % 3);
                    break;
                case kCodeAvgTime:
                    EXPECT_EQ(TextAt(row, c.offset), i % 2 ? "2:05" : "1:00");
                    break;
                case kCodeReturning:
                    EXPECT_EQ(TextAt(row, c.offset), i % 4 == 1 ? "100.00" : "0.00");
                    break;
                case kCodeCookies:
                    EXPECT_EQ(TextAt(row, c.offset), i % 3 == 0 ? "100.00" : "0.00");
                    break;
                default:
                    break;
                }
        }
    }
    const auto distribution = StoredRows(Store(), kDistributionTable);
    ASSERT_EQ(distribution.size(), 24u);
    for (std::size_t r = 0; r < distribution.size(); ++r) {
        char key[kDistributionKeyRoom];
        PutDistributionKey(key, r < 12 ? 16 : 18, static_cast<std::int32_t>(r % 12 + 1));
        EXPECT_EQ(IntAt(distribution[r], 0), static_cast<std::int32_t>(r + 1));
        EXPECT_EQ(TextAt(distribution[r], 4), key) << r;
        EXPECT_EQ(IntAt(distribution[r], 20), 1 + static_cast<std::int32_t>(r % 12) % 3);
        EXPECT_EQ(IntAt(distribution[r], 24), 1);
    }
}

TEST_F(KeyRowReport, ARowOfExcludedSessionsStillCountsThemAndHasNoTime) {
    AddSession({.start = 0, .spider = true});
    AddSession({.start = 60, .robot = true});
    RefererStatMap referrers;
    referrers.emplace("www.other.example", StatOf({{0, pass.FirstTime()}, {1, pass.FirstTime() + 60}}));
    Run({Task(21, referrers)});
    const ResultTable t = Layout(21);
    const auto row = OnlyRow(21);
    EXPECT_EQ(IntAt(row, OffsetOf(t, kCodeSessions)), 2);
    EXPECT_EQ(TextAt(row, OffsetOf(t, kCodeAvgTime)), "    -");
    EXPECT_EQ(ReadRowRefs(Refs(), 21, 1), (std::vector<std::int32_t>{-1, -1}));
}

TEST_F(KeyRowReport, AReportWithoutRowsWritesAnEmptyReferenceBlock) {
    AddSession({.start = 0});
    RefererStatMap pages;
    pages.emplace("/index.html", StatOf({{0, pass.FirstTime()}}));
    ReportFilterCondition none;
    none.AddCondition(kConditionInclude, "/other.html");
    Run({Task(16, pages, &none)});
    EXPECT_TRUE(StoredRows(Store(), "r_16").empty());
    std::string bytes = ReadFileBytes(Refs());
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(le::GetI32(bytes.data()), 16);
    EXPECT_EQ(le::GetI32(bytes.data() + 4), 0);
}

TEST_F(KeyRowReport, APriceIsTheKeysOrElseItsFirstPricedWordSet) {
    AddSession({.start = 0});
    doc.prices["red shoes"] = {1.5f, 0};
    doc.prices["cheap red"] = {0.25f, 0};
    doc.prices["exact phrase"] = {2.0f, 0};
    RefererStatMap phrases;
    for (const char* key : {"exact phrase", "cheap red shoes", "blue hat"})
        phrases.emplace(key, StatOf({{0, pass.FirstTime()}}));
    Run({Task(19, phrases)});
    const int at = OffsetOf(Layout(19), kCodePrice);
    std::map<std::string, std::string> prices;
    const int key = Layout(19).columns[0].offset;
    for (const auto& row : StoredRows(Store(), "r_19"))
        prices[TextAt(row, key)] = TextAt(row, at);
    EXPECT_EQ(prices["exact phrase"], "  2.00");
    EXPECT_EQ(prices["cheap red shoes"], "  0.25") << "the first word set of the phrase with a price";
    EXPECT_EQ(prices["blue hat"], "        ?");
}

// A report of many visitor records makes them in stretches side by side, each stretch writing
// at its own place in the file: the file is the one a single thread writes. In every row a
// session's first visit alone is counted as a visitor, a row met out of time order is sorted,
// a visit of a session the table does not have makes no record, a row the filter leaves out
// none either.
TEST_F(KeyRowReport, VisitorRecordsMadeInStretchesGiveTheFileOfOneThread) {
    ThreeSessions();
    const std::int32_t t0 = pass.FirstTime();
    struct Row {
        const char* key;
        int visits;
        bool backwards;
    } rows[] = {{"boots", 60000, false},
                {"hats", 5, false},
                {"shoes", 40000, true},
                {"skip", 900, false},
                {"socks", 30000, false}};
    RefererStatMap words;
    std::size_t expected = 0;
    for (const Row& r : rows) {
        std::vector<std::pair<std::int32_t, std::int32_t>> visits;
        for (int i = 0; i < r.visits; ++i) {
            const std::int32_t session = i % 4 == 3 ? 7 : i % 3; // 7: none in the table
            visits.emplace_back(session, t0 + (r.backwards ? r.visits - i : i));
            if (session != 7 && std::string_view(r.key) != "skip") ++expected;
        }
        words.emplace(r.key, StatOf(visits));
    }
    ReportFilterCondition filter;
    filter.AddCondition(kConditionExclude, "skip");
    std::string bytes[2];
    for (int k = 0; k < 2; ++k) {
        doc.threads = k == 0 ? 1 : 8;
        Run({Task(18, words, &filter)});
        bytes[k] = ReadFileBytes(dir / "rUsrsRec_18.db");
    }
    EXPECT_TRUE(messages.shown().empty()) << (messages.shown().empty() ? "" : messages.shown()[0].text);
    ASSERT_GE(bytes[0].size(), static_cast<std::size_t>(kVisitorRecordFileHead));
    const std::int32_t count = le::GetI32(bytes[0].data());
    const std::int32_t size = le::GetI32(bytes[0].data() + 4);
    ASSERT_EQ(count, static_cast<std::int32_t>(expected));
    ASSERT_EQ(bytes[0].size(), kVisitorRecordFileHead + expected * static_cast<std::size_t>(size));
    EXPECT_TRUE(bytes[0] == bytes[1]) << "stretches side by side write the records of one thread";

    // The visitors column (1 for a row's first visit of a session) and the times in order.
    int visitorsAt = kVisitorRecordHead + kVisitorRecordKey;
    bool found = false;
    const auto& columns = doc.definitions.at(18).columns;
    for (std::size_t c = 1; c < columns.size() && !found; ++c) {
        if (columns[c].fieldCode == kNoReportField) continue;
        found = columns[c].fieldCode == 81;
        if (!found) visitorsAt += 4;
    }
    ASSERT_TRUE(found);
    std::map<std::string, int> firsts;
    std::map<std::string, std::int32_t> lastTime;
    bool inOrder = true;
    for (std::int32_t r = 0; r < count; ++r) {
        const char* rec = bytes[0].data() + kVisitorRecordFileHead + static_cast<std::size_t>(r) * size;
        const std::string key(rec + kVisitorRecordHead);
        firsts[key] += le::GetI32(rec + visitorsAt);
        const std::int32_t time = le::GetI32(rec);
        if (lastTime.count(key) && time < lastTime[key]) inOrder = false;
        lastTime[key] = time;
    }
    // Two visitors a row: the robot's session is excluded and counts none.
    EXPECT_EQ(firsts, (std::map<std::string, int>{{"boots", 2}, {"hats", 2}, {"shoes", 2}, {"socks", 2}}));
    EXPECT_TRUE(inOrder);
}

} // namespace
} // namespace quarn::test
