#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "LogLines.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "dialogs/FtpDocumentAdapter.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

std::string Line(int day, int n) {
    return test::LogLine()
               .Address("10.0.0." + std::to_string(n))
               .At(test::Utc(2024, 3, day, 10))
               .Url("/f" + std::to_string(n) + ".html")
               .Bytes(10)
               .Agent("Mozilla/5.0")
               .Ncsa() +
           "\n";
}

TEST(FtpDocumentAdapter, EveryFetchedLogThatPassesDetectionIsListedInOrderAndAnalysed) {
    test::TempDir data;
    test::ScriptedMessages messages;
    CDaoViewDoc doc(data.path());
    ASSERT_TRUE(doc.OnNewDocument());
    const fs::path later = data.Write("logs/later.log", Line(20, 1) + Line(21, 2));
    const fs::path noise = data.Write("logs/readme.txt", "not a log\nat all\n");
    const fs::path earlier = data.Write("logs/earlier.log", Line(2, 3));
    std::vector<std::string> seen;
    std::set<std::string> files;
    RecordObserverHook() = [&](const DataLog& log, const ScanPassPlan&) {
        seen.push_back(log.Hit().url);
        files.insert(log.Path().filename().string());
    };
    doc.cumulUpdateFailed = true;
    FtpDocumentAdapter adapter(doc);
    EXPECT_EQ(&adapter.FtpParams(), &doc.project.ftp);
    EXPECT_EQ(adapter.ProjectFolder(), data / "default");
    // The last file of the fetch is a log: the ones before it count as much.
    adapter.AnalyseFetchedLogs({later, noise, earlier});
    RecordObserverHook() = nullptr;
    EXPECT_EQ(seen, (std::vector<std::string>{"/f3.html", "/f1.html", "/f2.html"}));
    EXPECT_EQ(files, (std::set<std::string>{"earlier.log", "later.log"}));
    EXPECT_TRUE(doc.logFiles.empty());
    EXPECT_FALSE(adapter.FetchResult().cumulUpdateFailed);
}

} // namespace
} // namespace quarn
