#include <fstream>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "LogFixtures.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "platform/Ansi.h"
#include "scan/input/LogQuestions.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::LogPacking;
using test::Records;
using test::ScriptedMessages;
using test::TempDir;
using test::Utc;
using test::WriteLog;

// Answers the date questions of opening logs from a script and counts them.
class ScriptedQuestions final : public LogQuestions {
  public:
    int AskDateOrder(std::string_view, int, int preselected) override { return preselected; }
    int AskCumulDateConflict(const std::string&) override {
        ++conflictQuestions;
        return conflictAnswer;
    }
    int conflictAnswer = -1;
    int conflictQuestions = 0;
};

class ScriptedUi final : public DocumentUi {
  public:
    bool AskSiteDomain(std::string& domain, std::string& mainPage) override {
        domain = "example.com";
        return true;
    }
    LogQuestions* Questions() override { return &questions; }
    ScriptedQuestions questions;
};

// Every record the scan reads, with the pass and the period month it was read in.
struct SeenRecords {
    struct Record {
        int pass;
        int periodMonth;
        int month;
    };
    std::multimap<std::string, Record> byLine;
    SeenRecords() {
        RecordObserverHook() = [this](const DataLog& log, const ScanPassPlan& plan) {
            byLine.emplace(log.Hit().lineText,
                           Record{plan.passIndex, plan.periodMonth, log.Hit().dateTime.tm_mon});
        };
    }
    ~SeenRecords() { RecordObserverHook() = nullptr; }
    bool EachOnce() const {
        for (auto it = byLine.begin(); it != byLine.end(); ++it)
            if (byLine.count(it->first) != 1) return false;
        return true;
    }
};

struct DocFixture {
    TempDir data;
    ScriptedMessages messages;
    ScriptedUi ui;
    CDaoViewDoc doc{data.path()};
    explicit DocFixture(int mode = 0) {
        doc.run.ui = &ui;
        EXPECT_TRUE(doc.OnNewDocument());
        if (mode != 0) {
            EXPECT_TRUE(doc.CreateProject(u"site", mode, "example.com", "", ""));
            doc.SetProjectName(u"site");
            EXPECT_TRUE(doc.ReloadProject(2));
        }
    }
    fs::path Log(const std::string& name, const std::string& text, LogPacking packing = LogPacking::Plain) {
        return WriteLog(data / "logs" / name, text, packing);
    }
    std::vector<std::string> ListedNames() const {
        std::vector<std::string> names;
        for (const std::u16string& e : doc.logFiles)
            names.push_back(fs::path(Utf16ToUtf8(e)).filename().string());
        return names;
    }
};

TEST(FileOpen, PlainGzipAndZipLogsAreListedByTheirFirstRecord) {
    DocFixture f;
    const fs::path march = f.Log("march.log", Records(Utc(2024, 3, 1), 5, 60), LogPacking::Plain);
    const fs::path january = f.Log("january.log.gz", Records(Utc(2024, 1, 1), 5, 60, 100), LogPacking::Gzip);
    const fs::path february = f.Log("february.zip", Records(Utc(2024, 2, 1), 5, 60, 200), LogPacking::Zip);
    ASSERT_EQ(f.doc.OpenLogFiles({march, january, february}), 3);
    EXPECT_EQ(f.ListedNames(), (std::vector<std::string>{"january.log.gz", "february.zip", "march.log"}));
    ASSERT_EQ(f.doc.run.openedLogs.size(), 3u);
    EXPECT_EQ(f.doc.run.openedLogs.begin()->first, test::Calendar(Utc(2024, 1, 1)));
    // The date order of the logs opened is kept for the next File Open.
    const int code = std::stoi(Utf16ToUtf8(f.doc.logFiles.front()));
    EXPECT_EQ(f.doc.Settings().lastLogDateFormat, code);
    SeenRecords seen;
    f.doc.ParseLog();
    EXPECT_EQ(seen.byLine.size(), 15u);
    EXPECT_TRUE(f.doc.logFiles.empty());
}

TEST(RunDriver, AYearlyProjectShortOfMemoryRunsTwoPassesAndReadsEveryRecordOnce) {
    struct Case {
        const char* name;
        bool shortOfMemory;
        int passes;
    } cases[] = {{"memory for both", false, 1}, {"memory for one", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f(2);
        const fs::path a = f.Log("a.log", Records(Utc(2024, 1, 1), 200, 30), LogPacking::Plain);
        const fs::path b = f.Log("b.log", Records(Utc(2024, 2, 1), 200, 30, 1000), LogPacking::Plain);
        ASSERT_EQ(f.doc.OpenLogFiles({a, b}), 2);
        const double size = static_cast<double>(fs::file_size(a));
        f.doc.run.memoryFigure = static_cast<uint64_t>(c.shortOfMemory ? 2.4 * size : 10 * size);
        SeenRecords seen;
        f.doc.ParseLog();
        EXPECT_EQ(f.doc.run.passCount, c.passes);
        EXPECT_EQ(seen.byLine.size(), 400u);
        EXPECT_TRUE(seen.EachOnce());
        if (c.shortOfMemory) {
            int secondPass = 0;
            for (const auto& [line, r] : seen.byLine)
                secondPass += r.pass == 1;
            EXPECT_EQ(secondPass, 200);
        }
        EXPECT_TRUE(f.doc.logFiles.empty());
        EXPECT_FALSE(f.doc.run.moreFilesRemain);
    }
}

class RecordingMerger final : public CumulativeMerger {
  public:
    bool Merge(CDaoViewDoc&, const fs::path& runStore, const fs::path& target) override {
        targets.push_back(target);
        return true;
    }
    std::vector<fs::path> targets;
};

TEST(RunDriver, AMonthlyProjectRunsOnePassPerMonth) {
    DocFixture f(1);
    std::string text = Records(Utc(2024, 1, 30), 40, 3600) + Records(Utc(2024, 2, 20), 30, 3600, 100) +
                       Records(Utc(2024, 3, 5), 20, 3600, 200);
    const fs::path log = f.Log("three-months.log.gz", text, LogPacking::Gzip);
    ASSERT_EQ(f.doc.OpenLogFiles({log}), 1);
    RecordingMerger merger;
    f.doc.run.merger = &merger;
    SeenRecords seen;
    f.doc.ParseLog();
    EXPECT_EQ(f.doc.run.passCount, 3);
    EXPECT_EQ(seen.byLine.size(), 90u);
    EXPECT_TRUE(seen.EachOnce());
    std::map<int, std::set<int>> monthsOfPass;
    for (const auto& [line, r] : seen.byLine) {
        EXPECT_EQ(r.month, r.periodMonth) << line;
        monthsOfPass[r.pass].insert(r.month);
    }
    EXPECT_EQ(monthsOfPass, (std::map<int, std::set<int>>{{0, {0}}, {1, {1}}, {2, {2}}}));
    const fs::path months = f.data / "Projects/site/Months";
    EXPECT_EQ(merger.targets,
              (std::vector<fs::path>{months / "2024-1.db", months / "2024-2.db", months / "2024-3.db"}));
}

TEST(RunDriver, AnOverlappingLogAsksOnceAndEachAnswerDoesWhatItSays) {
    struct Case {
        const char* name;
        int answer;
        size_t listed;
        size_t read;
    } cases[] = {
        {"Insert all records from your log", 1, 2, 20},
        {"Discard lines for dates older than the last processed", 0, 2, 15},
        {"neither: the overlapping log stays out", -1, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f(2);
        // The project already holds the records up to the fifth of the first log.
        f.doc.WriteRepInfo(test::Calendar(Utc(2024, 1, 1)), test::Calendar(Utc(2024, 1, 1) + 4 * 60));
        const fs::path a = f.Log("a.log", Records(Utc(2024, 1, 1), 10, 60));
        const fs::path b = f.Log("b.log", Records(Utc(2024, 1, 1, 13), 10, 60, 100));
        f.ui.questions.conflictAnswer = c.answer;
        EXPECT_EQ(f.doc.OpenLogFiles({a, b}), static_cast<int>(c.listed));
        EXPECT_EQ(f.ui.questions.conflictQuestions, 1);
        EXPECT_EQ(TheDateConflictChoices().acceptOverlap, c.answer == 1);
        EXPECT_EQ(TheDateConflictChoices().skipProcessed, c.answer == 0);
        SeenRecords seen;
        f.doc.ParseLog();
        EXPECT_EQ(seen.byLine.size(), c.read);
        EXPECT_EQ(f.ui.questions.conflictQuestions, 1); // the scan does not ask again
        EXPECT_FALSE(f.doc.scanAborted);
    }
}

TEST(RunDriver, ALogTheScanRefusesAbortsTheRunAndEmptiesTheList) {
    DocFixture f(2);
    const fs::path a = f.Log("a.log", Records(Utc(2024, 1, 1), 10, 60));
    ASSERT_EQ(f.doc.OpenLogFiles({a}), 1);
    // The project's range grew after the log was listed (another run of the same period).
    f.doc.WriteRepInfo(test::Calendar(Utc(2024, 1, 1)), test::Calendar(Utc(2024, 1, 2)));
    f.ui.questions.conflictAnswer = -1;
    SeenRecords seen;
    f.doc.ParseLog();
    EXPECT_EQ(f.ui.questions.conflictQuestions, 1);
    EXPECT_TRUE(f.doc.scanAborted);
    EXPECT_TRUE(f.doc.logFiles.empty());
    EXPECT_TRUE(seen.byLine.empty());
}

// A scan that reports files left over without reading any.
class StuckScan final : public ScanPassRunner {
  public:
    ScanPassOutcome RunPass(CDaoViewDoc&, const ScanPassPlan&) override {
        ++passes;
        ScanPassOutcome o;
        o.moreFilesRemain = true;
        return o;
    }
    int passes = 0;
};

TEST(RunDriver, APassThatReadsNothingDoesNotRepeatForEver) {
    DocFixture f;
    const fs::path a = f.Log("a.log", Records(Utc(2024, 1, 1), 10, 60));
    ASSERT_EQ(f.doc.OpenLogFiles({a}), 1);
    StuckScan stuck;
    f.doc.run.scanner = &stuck;
    f.doc.ParseLog();
    EXPECT_EQ(stuck.passes, 1);
    EXPECT_TRUE(f.messages.Saw("not enough free memory"));
}

TEST(RunDriver, WithoutACountryDatabaseNoAnalysisStarts) {
    TempDir data;
    ScriptedMessages messages;
    CDaoViewDoc doc(data.path()); // never started: no country database was opened
    EXPECT_EQ(doc.StartLogAnalysis({u"0-/nowhere.log"}, 0), 0);
    EXPECT_TRUE(messages.Saw("There seems to be no country database, the log will not be analyzed."));
    EXPECT_EQ(doc.CurrentReader(), nullptr);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(RunDriver, TheOpenSessionsOfTheLastRunContinueInACumulativeProject) {
    struct Case {
        const char* name;
        int mode;
        bool processedBefore;
        size_t identities;
    } cases[] = {
        {"yearly project with a processed range", 2, true, 2},
        {"yearly project never scanned", 2, false, 0},
        {"project that is not cumulative", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f(c.mode);
        if (c.processedBefore) f.doc.WriteRepInfo(5000, 9000);
        // Good lines, a repeated identity, and lines that are not of the file's form.
        const fs::path project = c.mode ? f.data / "Projects/site" : f.data / "default";
        std::ofstream(project / "unclosedSess") << "8000\tcookie-a\t0\t10.0.0.1\n"
                                                   "8900\tcookie-a\t0\t10.0.0.1\n"
                                                   "8500\tjoe\t1\t10.0.0.2\n"
                                                   "abc\tbroken\t0\t10.0.0.3\n"
                                                   "8600\t\t0\t10.0.0.4\n"
                                                   "99999999999\thuge\t0\t10.0.0.5\n"
                                                   "no tabs at all\n";
        f.doc.LoadUnclosedSessions();
        EXPECT_EQ(f.doc.run.continuation.size(), c.identities);
        if (c.identities) {
            EXPECT_EQ(f.doc.run.continuation.at("cookie-a"), 8900);
            EXPECT_EQ(f.doc.run.continuation.at("joe"), 8500);
            EXPECT_EQ(f.doc.run.continuationStart, 9000);
            EXPECT_EQ(f.doc.run.continuationWindow, f.doc.Settings().visitTimeOut);
        } else {
            EXPECT_EQ(f.doc.run.continuationStart, 0);
        }
    }
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

// Reads the listed files as the default scan does and writes a run store naming the pass.
class StoreWritingScan final : public ScanPassRunner {
  public:
    ScanPassOutcome RunPass(CDaoViewDoc& doc, const ScanPassPlan& plan) override {
        ScanPassOutcome o = inner->RunPass(doc, plan);
        std::ofstream(plan.runStore) << "run " << ++runs;
        return o;
    }
    std::unique_ptr<ScanPassRunner> inner = MakeDefaultScanRunner();
    int runs = 0;
};

TEST(RunDriver, AFailedMergeKeepsTheCumulativeResultsAndSaysSo) {
    DocFixture f(2);
    StoreWritingScan scan; // its run store is not a store: the merge cannot read it
    f.doc.run.scanner = &scan;
    const fs::path cumulative = f.data / "Projects/site/YearlCumul.db";
    fs::create_directories(cumulative.parent_path());
    std::ofstream(cumulative) << "old results";
    test::ScriptedMessages messages;
    const fs::path log = f.Log("day.log", Records(Utc(2024, 1, 1), 3, 60));
    ASSERT_EQ(f.doc.OpenLogFiles({log}), 1);
    f.doc.ParseLog();
    EXPECT_TRUE(f.doc.cumulUpdateFailed);
    EXPECT_EQ(test::ReadFileBytes(cumulative), "old results");
}

} // namespace
} // namespace quarn
