#include <gtest/gtest.h>

#include "RunDocument.h"
#include "LogFixtures.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "../reports/StoredReport.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "store/Calendar.h"
#include "store/DBInterface.h"
#include "store/ReportFieldCode.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::Records;
using test::DomainUi;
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
        DomainUi ui;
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
        const fs::path log = test::WriteLog(data / "logs/a.log.gz", Records(Utc(2024, 5, 1), 60, 45), test::LogPacking::Gzip);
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
                         "10.0.9.9 - - [01/May/2024:12:30:00 +0000] \"GET /gone.html HTTP/1.1\" 404 100 "
                         "\"http://www.example.org/p1.html\" \"Mozilla/5.0 (X11; Linux x86_64)\"\n");
    const test::StoredReport r13(data / "default/General.db", 13, &doc.project.reportDefinitions.at(13));
    ASSERT_GE(r13.size(), 1u);
    EXPECT_TRUE(r13.Reader().DefinitionMatches());
    EXPECT_EQ(r13.Text(0, fieldcode::kPages), "/gone.html");
    EXPECT_EQ(r13.Number(0, fieldcode::kHits), 1);
}

TEST_F(FullRunTest, PaidClicksReachTheBrowserNumbersAndThePaidVisitorFiles) {
    Analyse("a.log", Records(Utc(2024, 5, 1), 10, 45) +
                         "10.0.9.9 - - [01/May/2024:12:30:00 +0000] \"GET /p1.html?gclid=abc123 HTTP/1.1\" 200 100 "
                         "\"http://www.google.com/search?q=blue+shoes\" \"Mozilla/5.0 (X11; Linux x86_64) Paid\"\n");
    EXPECT_NE(test::ReadFileBytes(data / "default/long_browsers").find("Paid"), std::string::npos);
    EXPECT_NE(test::ReadFileBytes(data / "default/keywords_usrs").find("10.0.9.9"), std::string::npos);
}

} // namespace
} // namespace quarn
