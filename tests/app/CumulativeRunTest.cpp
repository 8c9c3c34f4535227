// A yearly project analysed in two runs holds the reports of one run over the same log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "LogFixtures.h"
#include "RunDocument.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "platform/Bytes.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

// One combined record.
std::string Line(const std::string& address, std::time_t t, const std::string& request, int status, int bytes,
                 const std::string& referrer, const std::string& agent) {
    return test::CombinedRecord(address, t, request, status, bytes, referrer, agent);
}

// How the last two visitors of each day behave.
enum class LateVisits {
    None,         // there are none
    OverMidnight, // they start late and may go on past midnight
    PastMidnight, // they start at 23:58 and their second hit falls after midnight
};

// Ten days of May 2024 of a small site: visitors on pages, files, images and missing pages,
// reached from search engines, other sites, inside links or nothing, with a few browsers and a
// spider; the late visitors go on on pages they have not seen yet. Each day's lines in time
// order.
std::vector<std::string> Days(LateVisits lateVisits) {
    const char* agents[] = {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/120.0",
                            "Mozilla/5.0 (X11; Linux x86_64) Chrome/119.0 Safari/537.36",
                            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15) Safari/605.1",
                            "Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)"};
    const char* referrers[] = {"http://www.google.com/search?q=blue+shoes",
                               "http://www.bing.com/search?q=red+hat", "http://other.example/links.html", "-",
                               "http://www.example.org/p1.html"};
    std::vector<std::string> days;
    std::uint32_t seed = 7;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<std::pair<std::time_t, std::string>> lines;
    for (int day = 1; day <= 10; ++day) {
        for (int v = 0; v < 12; ++v) {
            const std::string address = "10.1." + std::to_string(day) + "." + std::to_string(v + 1);
            const bool late = lateVisits != LateVisits::None && v >= 10;
            const bool pastMidnight = late && lateVisits == LateVisits::PastMidnight;
            std::time_t t = test::Utc(2024, 5, day, 0) +
                            (late ? 23 * 3600 + (pastMidnight ? 58 : 50) * 60 : 3600 * (1 + next(20)));
            const std::string agent = agents[v == 9 ? 3 : next(3)];
            std::string referrer = referrers[next(5)];
            const int hits = (pastMidnight ? 2 : 1) + static_cast<int>(next(6));
            for (int h = 0; h < hits; ++h) {
                const int page = late ? h : static_cast<int>(next(6));
                std::string request = "GET /p" + std::to_string(page) + ".html";
                int status = 200;
                const std::uint32_t kind = late ? 9 : next(10);
                if (kind == 0)
                    request = "GET /doc" + std::to_string(page % 2) + ".pdf";
                else if (kind == 1)
                    request = "GET /img/logo.gif";
                else if (kind == 2)
                    status = 404, request = "GET /gone" + std::to_string(page % 2) + ".html";
                else if (kind == 3)
                    request += "?id=" + std::to_string(page);
                lines.emplace_back(t, Line(address, t, request, status, 1000 + static_cast<int>(next(5000)),
                                           referrer, agent));
                referrer = "http://www.example.org/p" + std::to_string(page) + ".html";
                t += pastMidnight ? 180 + static_cast<std::time_t>(next(300))
                                  : 60 + static_cast<std::time_t>(next(600));
            }
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [t, text] : lines) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        const std::size_t day = static_cast<std::size_t>(tm.tm_mday);
        if (days.size() <= day) days.resize(day + 1);
        days[day] += text;
    }
    return days;
}

using Rows = std::vector<std::string>;

// A row as text, cell by cell (numbers as numbers, texts up to their end, other cells in hex),
// without its row number; an owner link as its owner row's text; session numbers only with
// sessionNumbers.
std::string RowText(const FieldList& f, const unsigned char* r,
                    const std::map<std::int32_t, std::string>& owners, bool sessionNumbers) {
    std::string out;
    int off = 0;
    for (std::size_t k = 0; k < f.size(); ++k) {
        const int w = f[k].StoredWidth();
        const unsigned char* c = r + off;
        off += w;
        // The 404 line ranges point into the raw lines of their own run.
        if (k == 0 || f[k].Name() == "F_HIDDEN_LONG") continue;
        if (!sessionNumbers && f[k].Name() == "F_CLICKPATH") continue;
        if (f[k].Name() == "F_OWNER_PRIMARY_KEY")
            out += owners.count(le::GetI32(c)) ? owners.at(le::GetI32(c)) : "-";
        else if (f[k].type == FT_NUMERIC)
            out += std::to_string(le::GetI32(c));
        else if (f[k].type == FT_DOUBLE)
            out += std::to_string(le::GetF64(c));
        else if (f[k].type == FT_TEXT)
            out += std::string(reinterpret_cast<const char*>(c),
                               ::strnlen(reinterpret_cast<const char*>(c), static_cast<std::size_t>(w)));
        else {
            static const char* hex = "0123456789abcdef";
            for (int i = 0; i < w; ++i)
                out += c[i] >= 32 && c[i] < 127 ? std::string(1, static_cast<char>(c[i]))
                                                : std::string{'\\', hex[c[i] >> 4], hex[c[i] & 15]};
        }
        out += " | ";
    }
    return out;
}

// The rows of a table without their row numbers, in byte order.
Rows TableRows(const fs::path& store, const std::string& table, bool sessionNumbers = true) {
    DBInterface db;
    if (db.openDatabase(store) != 0) return {"(no store)"};
    FieldList f;
    if (db.getFieldsFromTable(store, table, f) != 0) return {"(no table)"};
    DBResultSet rows(f);
    if (db.getNbRecords(store, table) > 0) db.select(store, table, rows.getRecordSize(), rows);
    Rows out;
    std::map<std::int32_t, std::string> owners;
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext())
        owners[le::GetI32(rows.getCurrentRecord())] = RowText(f, rows.getCurrentRecord(), {}, sessionNumbers);
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext())
        out.push_back(RowText(f, rows.getCurrentRecord(), owners, sessionNumbers));
    std::sort(out.begin(), out.end());
    return out;
}

class CumulativeRun : public ::testing::Test {
  protected:
    // Analyses the texts in turn, one run each, in a yearly project of its own; its cumulative store.
    fs::path YearlyProject(const std::u16string& name, const std::vector<std::string>& runs) {
        CDaoViewDoc doc(data.path());
        doc.run.ui = &ui;
        EXPECT_TRUE(doc.OnNewDocument());
        EXPECT_TRUE(doc.CreateProject(name, 2, "www.example.org", "", ""));
        doc.SetProjectName(name);
        EXPECT_TRUE(doc.ReloadProject(2));
        auto scan = MakeLogScanRunner();
        doc.run.scanner = scan.get();
        int n = 0;
        for (const std::string& text : runs) {
            const fs::path log = test::WriteLog(
                data / "logs" / (std::string(name.begin(), name.end()) + std::to_string(++n) + ".log"), text,
                test::LogPacking::Plain);
            EXPECT_EQ(doc.OpenLogFiles({log}), 1);
            doc.ParseLog();
            EXPECT_FALSE(doc.scanAborted);
            EXPECT_FALSE(doc.cumulUpdateFailed);
        }
        return doc.cumulativeStorePath;
    }

    test::TempDir data;
    test::ScriptedMessages messages;
    test::DomainUi ui;
};

// The first half ends at the midnight after 5 May; the second begins there.
std::pair<std::string, std::string> Halves(const std::vector<std::string>& days) {
    std::string first, second;
    for (std::size_t d = 1; d < days.size(); ++d)
        (d <= 5 ? first : second) += days[d];
    return {first, second};
}

// Visits cut by the end of the first run go on in the second: counted once, each hit on its day,
// one row of the session list, one visit of its visitor.
TEST_F(CumulativeRun, TwoHalvesOfAMonthHoldTheRowsOfOneRun) {
    struct Case {
        const char* name;
        LateVisits late;
        std::vector<int> reports;
        // Each pass numbers its own sessions for the click-path store, the second half of a cut
        // visit among them: the later sessions of the second run are numbered one further per
        // cut visit than in one run.
        bool sameSessionNumbers = true;
        std::size_t cutVisits = 0; // rows of the second run that go on with a visit of the first
    } cases[] = {
        {"visits over midnight",
         LateVisits::OverMidnight,
         {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 36, 37, 38, 43}},
        // The pages report ends the first half at its last page (one more exit, no time on that
        // page): the first run cannot know that the visit goes on.
        {"visits cut by the runs",
         LateVisits::PastMidnight,
         {2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 36, 37, 38, 43},
         false,
         2},
        {"no late visit", LateVisits::None, {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 36, 37, 38, 43}},
    };
    int project = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, second] = Halves(Days(c.late));
        const std::u16string n = std::u16string(1, static_cast<char16_t>(u'a' + project++));
        const fs::path whole = YearlyProject(u"whole" + n, {first + second});
        const fs::path halves = YearlyProject(u"halves" + n, {first, second});
        DBInterface runStore;
        const fs::path secondRun = halves.parent_path() / "tmpYearlCumul.db";
        ASSERT_EQ(runStore.openDatabase(secondRun), 0);
        EXPECT_EQ(ReadReportSums(runStore, secondRun, 36).size(), c.cutVisits);
        for (int id : c.reports) {
            const std::string table = "r_" + std::to_string(id);
            const Rows expected = TableRows(whole, table, c.sameSessionNumbers);
            EXPECT_FALSE(expected.empty()) << table;
            EXPECT_EQ(TableRows(halves, table, c.sameSessionNumbers), expected) << table;
        }
    }
    EXPECT_TRUE(messages.shown().empty());
}

} // namespace
} // namespace quarn
