// The search-phrase report's calls reach the document's keyword optimiser.
#include <gtest/gtest.h>

#include <functional>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/DocumentReportEngine.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanPassState.h"
#include "scan/ScanTables.h"

namespace quarn {
namespace {

TEST(DocumentKeywordOptimizer, TheReportEnginesCallsFillAndSaveTheDocumentsOptimiserWhichThenLetsItsCopyGo) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    doc.resultFolder = dir.path();
    SessionScanContext shared;
    ScanTableContext tables;
    tables.sessions = &shared;
    EntryPage root(tables, nullptr);
    ClickPathSession& s = *root.CreateEntry()->GetSession();
    s.pageHits.resize(2);
    SearchReferral referral;
    referral.phrase = "red+shoes";
    referral.numbers[0] = 1;
    s.AddSearchReferral(referral);

    SessionSet sessions;
    sessions.Add(0);
    // The optimiser of a document fed as the report feeds it, its file saved and read back.
    const auto feed = [&root](CDaoViewDoc& into, const std::function<void(ReportKeywordOptimizer&)>& rows) {
        DocumentReportEngine face(into);
        ReportKeywordOptimizer* kw = face.KeywordOptimizer();
        ASSERT_NE(kw, nullptr);
        TheScanValues().paidClickFlag = true;
        kw->SetupConversionTarget(GlobalReportsDefinition{});
        kw->SetSessionTable(&root);
        rows(*kw);
        kw->SaveDb();
        TheScanValues().paidClickFlag = false;
        EXPECT_TRUE(into.kwOptimizer.HasData());
        EXPECT_TRUE(into.kwOptimizer.Keywords().empty()); // the file holds them now
        into.kwOptimizer.ComputeScores();
    };
    feed(doc, [&](ReportKeywordOptimizer& kw) { kw.AccumulateSession("red shoes", sessions); });
    EXPECT_EQ(doc.kwOptimizer.Keywords().at("red shoes").paidHits, 1);

    // The report's rows, read where the report keeps them, make the same record.
    test::TempDir other;
    CDaoViewDoc byRows(other.path());
    byRows.resultFolder = other.path();
    RefererStatMap phrases;
    phrases["blue hats"];
    phrases["red shoes"].sessions = sessions;
    feed(byRows, [&](ReportKeywordOptimizer& kw) {
        kw.AccumulateRows(std::span<const RefererStatMap::value_type>(phrases.begin(), phrases.end()), 2);
    });
    EXPECT_EQ(byRows.kwOptimizer.Keywords().at("red shoes").paidHits, 1);
    EXPECT_EQ(byRows.kwOptimizer.Keywords().at("blue hats").paidHits, 0);
}

// A file that cannot be written is told to the engine, which shows it, and the phrases stay.
TEST(DocumentKeywordOptimizer, AFileThatCannotBeWrittenIsToldAndKeepsThePhrases) {
    test::TempDir dir;
    CDaoViewDoc doc(dir.path());
    doc.resultFolder = dir.path();
    DocumentReportEngine face(doc);
    ReportKeywordOptimizer* kw = face.KeywordOptimizer();
    ASSERT_NE(kw, nullptr);
    EXPECT_EQ(kw->FilePath(), doc.kwOptimizer.FilePath());
    std::filesystem::create_directories(kw->FilePath() / "inside"); // a folder in the file's way
    doc.kwOptimizer.Keywords()["red shoes"].paidHits = 3;
    EXPECT_FALSE(kw->SaveDb());
    EXPECT_EQ(doc.kwOptimizer.Keywords().at("red shoes").paidHits, 3);
    EXPECT_TRUE(std::filesystem::is_directory(kw->FilePath() / "inside"));
}

} // namespace
} // namespace quarn
