// F6's keyword-exclusion report from the document: the question, the job and the written pages.
#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"

namespace quarn {
namespace {

class FolderUi final : public DocumentUi {
public:
    class Chooser final : public OutputFolderChooser {
    public:
        FolderChoice Choose(const std::string&) override {
            ++asked;
            return {false, folder, folder};
        }
        std::filesystem::path folder;
        int asked = 0;
    };
    void RunJob(const JobRequest& request, const std::function<void(JobHost&)>& job) override {
        requests.push_back(request);
        if (cancel) TheScanProgress().RequestCancel();
        DocumentUi::RunJob(request, job);
    }
    OutputFolderChooser* OutputFolders() override { return &chooser; }

    Chooser chooser;
    std::vector<JobRequest> requests;
    bool cancel = false;
};

class KeywordsExclusionReport : public ::testing::Test {
protected:
    KeywordsExclusionReport() {
        doc.resultFolder = dir / "results";
        std::filesystem::create_directories(doc.resultFolder);
        ui.chooser.folder = dir / "out";
        std::filesystem::create_directories(ui.chooser.folder);
        doc.run.ui = &ui;
        doc.currentReportId = 19;
        // Statistics of a finished run: one poor phrase among good ones.
        KeywordStats poor;
        poor.paidHits = poor.sessions = 20;
        poor.paidSessionPages = 20;
        KeywordStats good;
        good.paidHits = good.sessions = 400;
        good.paidSessionPages = 2000;
        doc.kwOptimizer.Keywords() = {{"cheap shoes", poor}, {"leather boots", good}};
        EXPECT_TRUE(doc.kwOptimizer.SaveDb());
        doc.kwOptimizer.Keywords().clear();
    }
    ~KeywordsExclusionReport() override { TheScanProgress().Reset(); }

    test::TempDir dir;
    test::ScriptedMessages messages;
    CDaoViewDoc doc{dir.path()};
    FolderUi ui;
};

TEST_F(KeywordsExclusionReport, YesRunsTheJobAndWritesTheReportNamedByTheProject) {
    messages.Answer(MsgAnswer::Yes);
    doc.KeywordsExclusionReport();
    EXPECT_TRUE(messages.Saw("Do you want to generate the report on keyword exclusion?"));
    ASSERT_EQ(ui.requests.size(), 1u);
    EXPECT_TRUE(ui.requests[0].optimiser);
    EXPECT_EQ(ui.requests[0].jobText, "Generating the report on keywords exclusion");
    const std::string main = test::ReadFileBytes(ui.chooser.folder / "KeyWordExclusion_default.html");
    EXPECT_NE(main.find("All search phrases (no exclusion)"), std::string::npos);
    EXPECT_NE(main.find("<i>420</i>"), std::string::npos); // the summary row's paid hits
    EXPECT_TRUE(std::filesystem::is_regular_file(ui.chooser.folder / "KeyWordExclusion_default" / "cheap.html"));
    EXPECT_TRUE(doc.kwOptimizer.Keywords().empty()); // reset after the report
}

TEST_F(KeywordsExclusionReport, WithoutAChooserOfItsOwnTheExportFolderChoiceServes) {
    class ExportUi final : public DocumentUi {
    public:
        bool ChooseExportFolder(std::u16string& f) override {
            f = folder.u16string();
            return true;
        }
        std::filesystem::path folder;
    } exportUi;
    exportUi.folder = dir / "export";
    std::filesystem::create_directories(exportUi.folder);
    doc.run.ui = &exportUi;
    messages.Answer(MsgAnswer::Yes);
    doc.KeywordsExclusionReport();
    EXPECT_TRUE(std::filesystem::is_regular_file(exportUi.folder / "KeyWordExclusion_default.html"));
}

TEST_F(KeywordsExclusionReport, NoOtherReportNoDataOrACancelWritesNothing) {
    struct Case {
        const char* name;
        std::int32_t report;
        MsgAnswer answer;
        bool cancel;
        bool removeFile;
        bool asked;
    };
    const Case cases[] = {
        {"answer no", 19, MsgAnswer::No, false, false, true},
        {"report 21", 21, MsgAnswer::Yes, false, false, false},
        {"cancelled job", 19, MsgAnswer::Yes, true, false, true},
        {"no statistics", 19, MsgAnswer::Yes, false, true, false},
    };
    for (const Case& c : cases) {
        messages.Clear();
        messages.Answer(c.answer);
        doc.currentReportId = c.report;
        ui.cancel = c.cancel;
        if (c.removeFile) std::filesystem::remove(doc.resultFolder / kKeywordFileName);
        doc.KeywordsExclusionReport();
        EXPECT_EQ(messages.Saw("report on keyword exclusion"), c.asked) << c.name;
        EXPECT_EQ(ui.chooser.asked, 0) << c.name;
        EXPECT_FALSE(TheScanProgress().cancelFlag) << c.name; // cleared for the next job
    }
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

class ScriptedPrices final : public KeywordPriceDialog {
public:
    bool Run(const PriceList& list, PriceMap& result) override {
        shown = list;
        result = answer;
        return false;
    }
    PriceList shown;
    PriceMap answer;
};

TEST(DocumentPrices, ImportedPricesAreWhatThePriceEditorShowsAndSavesBack) {
    test::TempDir data;
    test::ScriptedMessages messages;
    CDaoViewDoc doc(data.path() / "Quarn Data");
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.ImportKeywordPrices({{u"red shoes", 1.25f}, {u"boots", 0.5f}}, 2, 0), 1);

    doc.currentReportId = 19;
    ScriptedPrices editor;
    editor.answer = {{"red shoes", 2.f}, {"boots", 0.5f}};
    doc.EditPrice(editor, true);
    ASSERT_EQ(editor.shown.size(), 2u);
    EXPECT_FLOAT_EQ(editor.shown.at("red shoes").price, 1.25f);

    ScriptedPrices again;
    doc.EditPrice(again, true);
    EXPECT_FLOAT_EQ(again.shown.at("red shoes").price, 2.f);
}

} // namespace
} // namespace quarn
