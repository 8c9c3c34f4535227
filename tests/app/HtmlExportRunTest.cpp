#include <gtest/gtest.h>

#include <fstream>

#include "../output/HtmlCheck.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "app/LogScanRunner.h"
#include "output/HtmlPageWriter.h"
#include "output/HtmlPaths.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;

class ExportUi final : public DocumentUi {
  public:
    bool AskSiteDomain(std::string& domain, std::string&) override {
        domain = "www.example.com";
        return true;
    }
    bool ChooseExportFolder(std::u16string& folder) override {
        ++asked;
        if (cancel) return false;
        folder = chosen;
        return true;
    }
    void RunJob(const JobRequest& request, const std::function<void(JobHost&)>& job) override {
        kind = SelectJob(request);
        DocumentUi::RunJob(request, job);
    }
    std::u16string chosen;
    bool cancel = false;
    int asked = 0;
    JobKind kind = JobKind::LogScan;
};

TEST(HtmlExportRun, AHostileLogIsExportedAsText) {
    test::TempDir data;
    test::ScriptedMessages messages;
    ExportUi ui;
    CDaoViewDoc doc(data.path());
    doc.run.ui = &ui;
    ASSERT_TRUE(doc.OnNewDocument());
    auto scan = MakeLogScanRunner();
    doc.run.scanner = scan.get();
    const fs::path log = data / "hostile.log";
    fs::copy_file(fs::path(QUARN_TEST_DATA_DIR) / "logs/hostile.log", log);
    ASSERT_EQ(doc.OpenLogFiles({log}), 1);
    doc.ParseLog();
    ASSERT_FALSE(doc.scanAborted);

    ui.cancel = true;
    EXPECT_FALSE(doc.OnExportHtml());
    const fs::path out = data / "out";
    ui.cancel = false;
    ui.chosen = out.u16string();
    ASSERT_TRUE(doc.OnExportHtml());
    EXPECT_EQ(ui.kind, JobKind::HtmlExport);
    EXPECT_EQ(doc.GetExportFolder(), out.u16string());
    EXPECT_TRUE(doc.userRecordingMaps.empty());

    int pages = 0;
    bool sawScriptText = false;
    bool sawEscapedReferrer = false;
    for (const auto& e : fs::recursive_directory_iterator(data.path())) {
        if (!e.is_regular_file() || (e.path().extension() != ".html" && e.path().extension() != ".gif"))
            continue;
        EXPECT_TRUE(IsBelowFolder(out, e.path())) << e.path();
        if (e.path().extension() != ".html") continue;
        ++pages;
        const std::string html = test::ReadFileBytes(e.path());
        SCOPED_TRACE(e.path().filename().string());
        const auto parsed = test::ParsePage(html, HtmlPopupScript());
        EXPECT_TRUE(parsed.ok) << parsed.error;
        // No tag of the log survives; its text (attribute names and all) is shown escaped.
        for (const char* raw : {"<script>alert", "<svg", "<img src=x", "<i>it", "</a></td></table>"})
            EXPECT_EQ(html.find(raw), std::string::npos) << raw;
        if (html.find("&lt;img src=x onerror=alert(2)&gt;") != std::string::npos) sawEscapedReferrer = true;
        for (const auto& cell : parsed.cells)
            if (cell.find("<script>alert(1)</script>") != std::string::npos) sawScriptText = true;
    }
    EXPECT_GT(pages, 10);
    EXPECT_TRUE(sawScriptText);      // the page is shown, as text
    EXPECT_TRUE(sawEscapedReferrer); // and so is the referrer
    EXPECT_TRUE(fs::is_regular_file(out / "hourly.gif"));
    EXPECT_TRUE(fs::is_regular_file(out / "daily.gif"));
}

} // namespace
} // namespace quarn
