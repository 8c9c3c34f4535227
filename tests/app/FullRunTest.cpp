#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "../reports/StoredReport.h"
#include "LogFixtures.h"
#include "LogLines.h"
#include "RunDocument.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "goals/ActionComeFromZone.h"
#include "goals/GoalPersistence.h"
#include "platform/AtomicFile.h"
#include "store/DBInterface.h"
#include "store/DateRange.h"
#include "store/ReportFieldCode.h"
#include "util/Calendar.h"
#include "visitors/CustomZoneManager.h"
#include "visitors/RefererManager.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::DomainUi;
using test::Records;
using test::Utc;

TEST(FullRun, ALogGoesFromFileOpenToWrittenStores) {
    struct Case {
        int mode;
        const char* runStore;
        const char* shownStore;
    } cases[] = {{0, "default/General.db", "default/General.db"},
                 {1, "Projects/site/MonthlCumul.db", "Projects/site/Months/2024-5.db"},
                 {2, "Projects/site/tmpYearlCumul.db", "Projects/site/YearlCumul.db"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        test::TempDir data;
        test::ScriptedMessages messages;
        test::DomainUi ui;
        CDaoViewDoc doc(data.path());
        doc.run.ui = &ui;
        ASSERT_TRUE(doc.OnNewDocument());
        if (c.mode) {
            ASSERT_TRUE(doc.CreateProject(u"site", c.mode, "www.example.org", "", ""));
            doc.SetProjectName(u"site");
            ASSERT_TRUE(doc.ReloadProject(2));
        }
        auto scan = MakeLogScanRunner();
        doc.run.scanner = scan.get();
        const fs::path log =
            test::WriteLog(data / "logs/a.log.gz", Records(Utc(2024, 5, 1), 60, 45), test::LogPacking::Gzip);
        ASSERT_EQ(doc.OpenLogFiles({log}), 1);
        doc.ParseLog();
        EXPECT_FALSE(doc.scanAborted);
        EXPECT_TRUE(doc.logFiles.empty());
        EXPECT_EQ(doc.run.passCount, 1);
        EXPECT_EQ(doc.run.recordsRead, 60);
        EXPECT_TRUE(fs::is_regular_file(data / c.runStore));
        EXPECT_TRUE(fs::is_regular_file(data / c.shownStore));
        const test::StoredReport r2(data / c.shownStore, 2, &doc.project.reportDefinitions.at(2));
        // Sixty addresses, one page each: sixty people's visits, on the People and Total rows.
        ASSERT_EQ(r2.size(), 4u);
        EXPECT_EQ(r2.Text(1, r2.Reader().Columns()[0].code), "People");
        for (std::size_t row : {1, 3}) {
            EXPECT_EQ(r2.Number(row, fieldcode::kVisits), 60);
            EXPECT_EQ(r2.Number(row, fieldcode::kHits), 60);
        }
        if (c.mode) {
            doc.CheckCumulDateRange(0);
            EXPECT_EQ(doc.storedFirstTime, test::Calendar(Utc(2024, 5, 1)));
        }
    }
}

class FullRunTest : public test::RunDocument {
  protected:
    // Opens one plain log of text and runs the analysis on it.
    void Analyse(const std::string& name, const std::string& text) {
        OpenLog(name, text);
        doc.ParseLog();
        ASSERT_FALSE(doc.scanAborted);
    }
};

TEST_F(FullRunTest, AYearlyProjectMergesEachRunIntoItsCumulativeStore) {
    ASSERT_TRUE(doc.CreateProject(u"site", 2, "www.example.org", "", ""));
    doc.SetProjectName(u"site");
    ASSERT_TRUE(doc.ReloadProject(2));
    for (int day = 1; day <= 2; ++day) {
        Analyse(std::to_string(day) + ".log", Records(Utc(2024, 5, day), 20, 45));
        EXPECT_FALSE(doc.cumulUpdateFailed);
    }
    DBInterface db;
    std::string first, last;
    GetDateRange(data / "Projects/site/YearlCumul.db", first, last, db);
    EXPECT_EQ(first, "2024/5/1");
    EXPECT_EQ(last, "2024/5/2");
}

TEST_F(FullRunTest, ABrokenInternalLinkReachesTheMissingPagesReport) {
    Analyse("a.log", Records(Utc(2024, 5, 1), 10, 45) +
                         test::LogLine()
                             .Address("10.0.9.9")
                             .At(Utc(2024, 5, 1, 12, 30))
                             .Url("/gone.html")
                             .Status(404)
                             .Referrer("http://www.example.org/p1.html")
                             .Ncsa() +
                         "\n");
    const test::StoredReport r13(data / "default/General.db", 13, &doc.project.reportDefinitions.at(13));
    ASSERT_GE(r13.size(), 1u);
    EXPECT_TRUE(r13.Reader().DefinitionMatches());
    EXPECT_EQ(r13.Text(0, fieldcode::kPages), "/gone.html");
    EXPECT_EQ(r13.Number(0, fieldcode::kHits), 1);
}

TEST_F(FullRunTest, PaidClicksReachTheBrowserNumbersAndThePaidVisitorFiles) {
    Analyse("a.log", Records(Utc(2024, 5, 1), 10, 45) +
                         test::LogLine()
                             .Address("10.0.9.9")
                             .At(Utc(2024, 5, 1, 12, 30))
                             .Url("/p1.html?gclid=abc123")
                             .Referrer("http://www.google.com/search?q=blue+shoes")
                             .Agent("Mozilla/5.0 (X11; Linux x86_64) Paid")
                             .Ncsa() +
                         "\n");
    EXPECT_NE(test::ReadFileBytes(data / "default/long_browsers").find("Paid"), std::string::npos);
    EXPECT_NE(test::ReadFileBytes(data / "default/keywords_usrs").find("10.0.9.9"), std::string::npos);
}

// The settings page's debug mode is the scan's trace option: its file keeps the number of the
// last line read. The file the page offers by default names a file of the data folder.
TEST_F(FullRunTest, TheDebugModeOfTheSettingsTracesTheLinesRead) {
    struct Case {
        const char* typed;
        fs::path (*file)(const fs::path& data);
    } cases[] = {
        {"c:\\debugQuarn.txt", [](const fs::path& data) { return data / "debugQuarn.txt"; }},
        {nullptr, [](const fs::path& data) { return data / "logs" / "trace.txt"; }},
    };
    for (const Case& c : cases) {
        const fs::path file = c.file(data.path());
        SCOPED_TRACE(file);
        doc.debugMode = true;
        doc.debugFile = c.typed ? std::string(c.typed) : file.string();
        fs::create_directories(file.parent_path());
        Analyse("a.log", Records(Utc(2024, 5, 1), 12, 45));
        EXPECT_EQ(test::ReadFileBytes(file), "Last line processed with success is: 12\n");
        fs::remove(file);
    }
    doc.debugMode = false; // no trace without the debug mode, whatever file was typed
    Analyse("b.log", Records(Utc(2024, 5, 2), 5, 45));
    EXPECT_FALSE(fs::exists(data / "logs" / "trace.txt"));
    doc.debugMode = true;
    doc.debugFile.clear();
    EXPECT_TRUE(doc.TraceFilePath().empty());
}

// A visit cut by the end of a yearly project's run goes on in the next run: one visit, each hit
// on its own day.
TEST_F(FullRunTest, AVisitSpanningTwoYearlyRunsIsOneVisit) {
    ASSERT_TRUE(doc.CreateProject(u"site", 2, "www.example.org", "", ""));
    doc.SetProjectName(u"site");
    ASSERT_TRUE(doc.ReloadProject(2));
    const auto line = [](const char* address, std::time_t t, const char* page) {
        return test::LogLine().Address(address).At(t).Url(page).Ncsa() + "\n";
    };
    Analyse("1.log", line("10.0.0.1", Utc(2024, 5, 1, 12), "/a.html") +
                         line("10.0.0.9", Utc(2024, 5, 1, 23, 50), "/a.html") +
                         line("10.0.0.9", Utc(2024, 5, 1, 23, 55), "/b.html"));
    Analyse("2.log", line("10.0.0.9", Utc(2024, 5, 2, 0, 5), "/c.html") +
                         line("10.0.0.2", Utc(2024, 5, 2, 9), "/a.html"));
    const test::StoredReport r4(data / "Projects/site/YearlCumul.db", 4,
                                &doc.project.reportDefinitions.at(4));
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> days; // day -> visits, hits
    for (std::size_t row = 0; row < r4.size(); ++row)
        days[r4.Text(row, fieldcode::kDay)] = {r4.Number(row, fieldcode::kVisits),
                                               r4.Number(row, fieldcode::kHits)};
    EXPECT_EQ(days["2024/05/01"], std::make_pair(std::int64_t{2}, std::int64_t{3}));
    EXPECT_EQ(days["2024/05/02"], std::make_pair(std::int64_t{1}, std::int64_t{2}));
    EXPECT_EQ(days["Total"], std::make_pair(std::int64_t{3}, std::int64_t{5}));
}

// A zone goal (type 9) loaded with the project finds its zone through the document's managers:
// without them it would be a goal no visit ever reaches.
TEST_F(FullRunTest, AZoneGoalOfTheProjectFindsItsZone) {
    ASSERT_TRUE(doc.CreateProject(u"site", 0, "www.example.org", "", ""));
    doc.SetProjectName(u"site");
    std::ofstream(data / "Projects/site" / kCustomZoneFileName) << "167772160,184549375,Office\n";
    ASSERT_TRUE(doc.ReloadProject(0));
    {
        std::unique_ptr<SettingsDatabase> owned = doc.ReleaseDatabase();
        if (!owned) owned = std::make_unique<SettingsDatabase>();
        GoalProject gp{&owned, doc.projectDatabasePath, &doc.project.reportDefinitions, false, nullptr,
                       nullptr};
        ActionDef goal;
        goal.id = 7;
        goal.evaluator =
            std::make_shared<ActionComeFromZone>("Office", kZoneKindCustomZone, 7, nullptr, nullptr);
        goal.target_text = "Office";
        goal.shortDescription = "From the office";
        ASSERT_EQ(SaveAction(gp, doc.run.goals, goal, kSaveInsert), 1);
        if (owned) owned->Close();
        doc.SetDatabase(std::move(owned));
    }
    ASSERT_TRUE(doc.ReloadProject(0));
    const ActionDef* loaded = doc.run.goals.Find(7);
    ASSERT_NE(loaded, nullptr);
    const auto* zone = dynamic_cast<const ActionComeFromZone*>(loaded->evaluator.get());
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->AddressInZone("10.1.2.3", false));
    EXPECT_FALSE(zone->AddressInZone("192.168.0.1", false));
}

// Real logs: a WebDAV request or a damaged line first does not refuse the log.
TEST_F(FullRunTest, ALogWhoseFirstDataLineIsNotARecordOfItsFormatIsAnalysed) {
    const std::vector<std::string> w3c = {"date",         "time",
                                          "s-ip",         "cs-method",
                                          "cs-uri-stem",  "cs-uri-query",
                                          "s-port",       "cs-username",
                                          "c-ip",         "cs(User-Agent)",
                                          "cs(Referer)",  "sc-status",
                                          "sc-substatus", "sc-win32-status",
                                          "time-taken"};
    const auto iisLine = [&](const char* method, const char* url, const char* client, const char* agent,
                             int second) {
        std::string line = test::LogLine()
                               .Address(client)
                               .At(Utc(2024, 5, 21, 8, second / 60, second % 60))
                               .Method(method)
                               .Url(url)
                               .Agent(agent)
                               .W3c(w3c);
        return line + "\n";
    };
    const std::string iis = "#Software: Microsoft Internet Information Services 8.5\n#Version: 1.0\n"
                            "#Date: 2024-05-21 00:00:00\n" +
                            test::W3cFields(w3c) + iisLine("OPTIONS", "/", "10.0.0.7", "DavClnt", 0) +
                            iisLine("GET", "/a.html", "10.0.0.7", "Mozilla/5.0 (X11; Linux x86_64)", 5) +
                            iisLine("GET", "/b.html", "10.0.0.8", "Mozilla/5.0 (X11; Linux x86_64)", 60);
    const std::string damaged = "\x01\x02 not a record\n" + Records(Utc(2024, 5, 1), 3, 60);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {{"damaged first line", damaged}, {"IIS 8.5, WebDAV first", iis}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyse("real" + std::to_string(++n) + ".log", c.text);
        EXPECT_GE(doc.run.recordsRead, 2);
        DBInterface db;
        const fs::path store = data / "default/General.db";
        ASSERT_EQ(db.openDatabase(store), 0);
        EXPECT_GE(db.getNbRecords(store, "r_4"), 2); // the day and the total
    }
}

// A monthly project keeps its work files in one folder, the project folder above "Months",
// and writes its open sessions at the end of its last month.
TEST_F(FullRunTest, AMonthlyProjectWritesItsOpenSessionsAndWorkFilesInItsWorkFileFolder) {
    ASSERT_TRUE(doc.CreateProject(u"site", 1, "www.example.org", "", ""));
    doc.SetProjectName(u"site");
    ASSERT_TRUE(doc.ReloadProject(1));
    Analyse("months.log", Records(Utc(2024, 4, 30), 5, 60) + Records(Utc(2024, 5, 2), 5, 60, 100));
    const fs::path folder = data / "Projects/site";
    EXPECT_EQ(doc.WorkFileFolder(), folder);
    EXPECT_TRUE(fs::is_regular_file(folder / "Months/2024-4.db"));
    EXPECT_TRUE(fs::is_regular_file(folder / "Months/2024-5.db"));
    // The visitors of the last records are still within the time-out of the last record.
    EXPECT_NE(test::ReadFileBytes(folder / "unclosedSess").find("10.0.0.105"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "Months/unclosedSess"));
}

// Turning the page aliases on reads the project's alias file first: aliases not shown yet are
// aliases all the same.
TEST_F(FullRunTest, PageAliasesAreReadBeforeTheAliasSwitchIsSaved) {
    std::string utf16;
    for (char c : std::string("/a.html\tHome\n"))
        utf16 += std::string{c, '\0'};
    std::ofstream(doc.GetProjectFolder() / "aliases", std::ios::binary) << utf16;
    ASSERT_TRUE(doc.pageAliases.empty());
    EXPECT_TRUE(doc.SaveAliasMode(true));
    EXPECT_TRUE(doc.Settings().aliasMode);
    EXPECT_EQ(doc.pageAliases.size(), 1u);
}

TEST_F(FullRunTest, SearchReferrersFillTheEngineAndPhraseCounters) {
    const auto line = [](const char* address, int minute, int second, const char* page,
                         const char* referrer) {
        return test::LogLine()
                   .Address(address)
                   .At(Utc(2024, 5, 1, 10, minute, second))
                   .Url(page)
                   .Referrer(referrer)
                   .Ncsa() +
               "\n";
    };
    Analyse("a.log", line("10.0.1.1", 0, 0, "/shoes.html", "http://www.google.com/search?q=Blue+Shoes") +
                         line("10.0.1.1", 0, 30, "/shoes.html", "http://www.google.com/search?q=blue+shoes") +
                         line("10.0.1.2", 1, 0, "/hats.html", "http://www.google.com/search?q=red+hat") +
                         line("10.0.1.3", 2, 0, "/hats.html", "http://other.example/links.html") +
                         line("10.0.1.4", 3, 0, "/index.html", "-"));
    ASSERT_NE(doc.run.referrers, nullptr);
    const RefererStatistics& stats = doc.run.referrers->Statistics();
    ASSERT_TRUE(stats.phrases.count("blue shoes"));
    EXPECT_EQ(stats.phrases.at("blue shoes").visitCount, 2);
    EXPECT_EQ(stats.phrases.at("red hat").visitCount, 1);
    EXPECT_TRUE(stats.words.count("shoes"));
    EXPECT_EQ(stats.externalReferrers.size(), 1u);
    EXPECT_EQ(stats.typeCounters[kReferrerSearchEngine], 2);
    EXPECT_EQ(stats.typeCounters[kReferrerExternal], 1);
    EXPECT_EQ(stats.typeCounters[kReferrerNone], 1);
    // The engine list of the run counts the referrals, the visits and the hosts.
    std::int32_t counted = 0;
    for (const SearchEngineDef& engine : doc.GetSearchEngines())
        if (engine.counter > 0) {
            counted += engine.counter;
            EXPECT_EQ(engine.ids.Size(), 2u);
            EXPECT_EQ(engine.texts.at("www.google.com"), 3);
        }
    EXPECT_EQ(counted, 3);
}

// A file the run writes anew has its bytes flushed beside the run; one that never reaches the
// disk is told before the run ends and is not left in place, while the stores are written.
TEST_F(FullRunTest, AWorkFileWhoseBytesCannotReachTheDiskIsToldAndNotLeftInPlace) {
    const DeferredFileFlush fsyncs = DeferredFileFlushHook();
    struct Restore {
        DeferredFileFlush flush;
        ~Restore() { DeferredFileFlushHook() = flush; }
    } restore{fsyncs};
    Analyse("a.log", Records(Utc(2024, 5, 1), 10, 45));
    EXPECT_FALSE(messages.Saw("Cannot write to the file")) << "every flush succeeds";
    // The page history is written anew by every run.
    const fs::path history = data / "default/pagesInbounds";
    ASSERT_TRUE(fs::exists(history));

    DeferredFileFlushHook() = [](int) { return false; };
    Analyse("b.log", Records(Utc(2024, 5, 1), 10, 45));
    EXPECT_TRUE(messages.Saw("Cannot write to the file " + history.string() + "."));
    EXPECT_FALSE(fs::exists(history));
    const test::StoredReport r13(data / "default/General.db", 13, &doc.project.reportDefinitions.at(13));
    EXPECT_TRUE(r13.Reader().DefinitionMatches());
}

} // namespace
} // namespace quarn
