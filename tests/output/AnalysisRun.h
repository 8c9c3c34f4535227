// The analysis as a user runs it, for the report engine's tests: File Open of a log with
// search referrals, Parse Log, and readers of what the run leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "../app/LogFixtures.h"
#include "EngineFixture.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"

namespace quarn::test {

class DomainUi final : public DocumentUi {
  public:
    bool AskSiteDomain(std::string& domain, std::string&) override {
        domain = "www.example.org";
        return true;
    }
};

// One combined record of 2024 at "hh:mm:ss".
inline std::string Line(const char* address, int month, int day, const char* time, const char* page,
                        const char* referrer) {
    int h = 0, m = 0, s = 0;
    std::sscanf(time, "%d:%d:%d", &h, &m, &s);
    return LogLine().Address(address).At(Utc(2024, month, day, h, m, s)).Url(page).Referrer(referrer).Ncsa() +
           "\n";
}

// One day of visits: two from a search for "blue shoes", one for "red hat", one from a site.
inline std::string Day(int month, int day, const char* prefix) {
    const std::string a = std::string(prefix) + ".1", b = std::string(prefix) + ".2",
                      c = std::string(prefix) + ".3", d = std::string(prefix) + ".4";
    return Line(a.c_str(), month, day, "10:00:00", "/shoes.html",
                "http://www.google.com/search?q=blue+shoes") +
           Line(a.c_str(), month, day, "10:00:30", "/cart.html", "http://www.example.org/shoes.html") +
           Line(b.c_str(), month, day, "10:01:00", "/shoes.html",
                "http://www.google.com/search?q=Blue+Shoes") +
           Line(c.c_str(), month, day, "10:02:00", "/hats.html", "http://www.google.com/search?q=red+hat") +
           Line(d.c_str(), month, day, "10:03:00", "/hats.html", "http://other.example/links.html");
}

// The CLPATH_MASTER rows of a click-path store: SESSION -> KEYWORDS_PHRASE.
inline std::map<std::int32_t, std::int32_t> MasterPhrases(const std::filesystem::path& clp) {
    std::map<std::int32_t, std::int32_t> out;
    for (const auto& row : StoredRows(clp, "CLPATH_MASTER"))
        out[IntAt(row, 4)] = IntAt(row, 42);
    return out;
}

// A document on a fresh data folder with the full scan behind its run driver.
class AnalysisRun {
  public:
    AnalysisRun() {
        doc.run.ui = &ui;
        EXPECT_TRUE(doc.OnNewDocument());
        doc.run.scanner = scan.get();
    }
    // A project of the cumulative mode, made current.
    void Project(int mode) {
        ASSERT_TRUE(doc.CreateProject(u"site", mode, "www.example.org", "", ""));
        doc.SetProjectName(u"site");
        ASSERT_TRUE(doc.ReloadProject(2));
    }
    // A yearly project over two days of visits (month, day), each its own run.
    void TwoYearlyRuns(int firstMonth, int firstDay, int secondMonth, int secondDay) {
        Project(2);
        Analyse("1.log", Day(firstMonth, firstDay, "10.0.1"));
        Analyse("2.log", Day(secondMonth, secondDay, "10.0.2"));
    }
    void Analyse(const std::string& name, const std::string& text) {
        const std::filesystem::path log = WriteLog(data / ("logs/" + name), text, LogPacking::Plain);
        ASSERT_EQ(doc.OpenLogFiles({log}), 1);
        doc.ParseLog();
        ASSERT_FALSE(doc.scanAborted);
    }
    std::map<std::string, std::vector<unsigned char>> RowsByKey(const std::filesystem::path& store, int id) {
        std::map<std::string, std::vector<unsigned char>> rows;
        for (auto& row : StoredRows(store, "r_" + std::to_string(id)))
            rows[TextAt(row, 4)] = row;
        return rows;
    }

    TempDir data;
    DomainUi ui;
    CDaoViewDoc doc{data.path()};
    std::unique_ptr<ScanPassRunner> scan = MakeLogScanRunner();
};

} // namespace quarn::test
