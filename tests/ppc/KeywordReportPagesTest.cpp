#include <gtest/gtest.h>

#include <fstream>

#include "KeywordFixture.h"
#include "ScriptedMessages.h"
#include "output/HtmlText.h"
#include "ppc/KeywordHtml.h"
#include "store/SiteContext.h"

namespace quarn::test {
namespace {

class FixedChooser final : public OutputFolderChooser {
public:
    explicit FixedChooser(FolderChoice choice) : choice_(std::move(choice)) {}
    FolderChoice Choose(const std::string& note) override {
        notes.push_back(note);
        return choice_;
    }
    std::vector<std::string> notes;

private:
    FolderChoice choice_;
};

ScoredKeyword Phrase(const std::string& phrase, std::int32_t paid, std::int32_t organic, double score) {
    ScoredKeyword e{score, phrase, Stats(paid, organic)};
    e.stats.paidSessionPages = paid * 2;
    e.stats.paidRebounds = paid / 2;
    e.stats.paidConversions = 1;
    e.stats.ComputeSummaryRatios();
    return e;
}

WordReport Word(const std::string& word, std::vector<ScoredKeyword> phrases) {
    WordReport r;
    r.word = word;
    for (ScoredKeyword& e : phrases) {
        r.stats.sessions += e.stats.sessions;
        r.stats.paidHits += e.stats.paidHits;
        r.stats.organicHits += e.stats.organicHits;
        r.stats.paidConversions += e.stats.paidConversions;
        r.stats.paidSessionPages += e.stats.paidSessionPages;
        r.stats.paidRebounds += e.stats.paidRebounds;
        r.excluded.emplace(e.stats.paidHits, std::move(e));
    }
    r.stats.ComputeSummaryRatios();
    return r;
}

class KeywordReportPages : public ::testing::Test {
protected:
    KeywordReportPages() {
        kw.SetDocument(&project);
        kw.SetPeriod("1/3/2024", "31/3/2024");
        kw.SetReportName(u"shop");
        kw.Keywords()["cheap shoes"] = Stats(20, 0);
        kw.Keywords()["shoes store"] = Stats(30, 30);
        kw.SetConversionColumn(2);
        kw.ComputeRatios();
        CurrentSite().unicodeCharset = false;
    }
    int Generate(const std::filesystem::path& folder, std::filesystem::path& main) {
        FixedChooser chooser({false, {}, folder});
        return kw.GenerateReport(chooser, main);
    }

    FakeProject project;
    KWOptimizer kw;
    TempDir out;
};

TEST_F(KeywordReportPages, MainAndWordPagesMatchTheirGoldenFilesWithCrLf) {
    KeywordReportMap report;
    report["shoes"] = Word("shoes", {Phrase("cheap shoes", 20, 0, 30.5), Phrase("shoes store", 30, 30, 60.25)});
    report["cheap"] = Word("cheap", {Phrase("cheap shoes", 20, 0, 30.5)});
    report["red"] = Word("red", {Phrase("red", 15, 0, 10)}); // three bytes: neither row nor page
    kw.BuildReportPages(report);
    EXPECT_EQ(kw.WordPages().size(), 2u);

    std::filesystem::path main;
    ASSERT_EQ(Generate(out.path(), main), 0);
    EXPECT_EQ(main, out / "KeyWordExclusion_shop.html");
    const std::filesystem::path golden = std::filesystem::path(QUARN_TEST_DATA_DIR) / "keywords";
    const std::pair<std::filesystem::path, std::string> files[] = {
        {main, "main.html"},
        {out / "KeyWordExclusion_shop" / "shoes.html", "shoes.html"},
        {out / "KeyWordExclusion_shop" / "cheap.html", "cheap.html"},
    };
    for (const auto& [written, name] : files) {
        const std::string bytes = ReadFileBytes(written);
        EXPECT_EQ(bytes, ReadFileBytes(golden / name)) << name;
        EXPECT_EQ(bytes.find("\n"), bytes.find("\r\n") + 1) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(out / "KeyWordExclusion_shop" / "red.html"));
    EXPECT_TRUE(kw.WordPages().empty());
}

TEST_F(KeywordReportPages, LogTextIsEscapedInRowsHeadingsAndArabicForms) {
    const std::string evil = "<script>alert(1)</script>";
    KeywordReportMap report;
    report[evil] = Word(evil, {Phrase(evil + " now", 20, 0, 1)});
    for (const bool unicode : {false, true}) {
        CurrentSite().unicodeCharset = unicode;
        kw.BuildReportPages(report);
        const std::string page = kw.WordPages().at(evil);
        for (const std::string* text : {&kw.MainPage(), &page}) {
            EXPECT_EQ(text->find("<script>"), std::string::npos) << unicode;
            EXPECT_NE(text->find("&lt;script&gt;"), std::string::npos) << unicode;
        }
    }
    EXPECT_EQ(HtmlEscape("a&b\"'<>"), "a&amp;b&quot;&#39;&lt;&gt;");
}

TEST(EncodeArabicHtml, ArabicLettersBecomeTheirCodePageBytesAndPlainBytesAreEscaped) {
    const std::pair<const char*, std::string> cases[] = {
        {"%D8%A7", "<SPAN lang=ar-sa>\xC7</SPAN>"}, // alef
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"%D0%96", "&#01046;"},                      // Cyrillic
    };
    for (const auto& [text, html] : cases) EXPECT_EQ(EncodeArabicHtml(text), html) << text;
}

TEST_F(KeywordReportPages, WordsWithSeparatorsGetPagesInsideTheFolderTheirLinksName) {
    KeywordReportMap report;
    for (const std::string word : {"../x", "a/b", "shop/a/b", "..", "%41 b"}) report[word] = Word(word, {Phrase(word, 20, 0, 1)});
    kw.BuildReportPages(report);
    std::filesystem::path main;
    ASSERT_EQ(Generate(out.path(), main), 0);

    const std::filesystem::path sub = out / "KeyWordExclusion_shop";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (!entry.is_regular_file() || entry.path() == main) continue;
        ++files;
        EXPECT_EQ(entry.path().parent_path(), sub) << entry.path();
        const std::string name = entry.path().filename().string();
        // The main page links the file by its percent-encoded name.
        const std::string href = "href=\"KeyWordExclusion_shop/" + PercentEncodedPath(name) + "\"";
        EXPECT_NE(kw.MainPage().find(href), std::string::npos) << name;
    }
    EXPECT_EQ(files, 3u); // "a/b" and ".." are too short to get a page
    EXPECT_EQ(KeywordFileName("../x"), "%2E%2E%2Fx");
    EXPECT_EQ(KeywordFileName("a/b"), "a%2Fb");
    EXPECT_EQ(KeywordFileName(std::string(300, '.')).size(), 200u);
    EXPECT_NE(KeywordFileName(std::string(300, '.')), KeywordFileName(std::string(301, '.')));
}

TEST_F(KeywordReportPages, AFolderOrFileThatCannotBeWrittenIsReported) {
    ScriptedMessages messages;
    KeywordReportMap report;
    report["shoes"] = Word("shoes", {Phrase("cheap shoes", 20, 0, 30)});
    kw.BuildReportPages(report);

    // The chosen folder lies below a regular file: nothing can be written.
    const std::filesystem::path blocked = out.Write("plain", "x") / "below";
    std::filesystem::path main;
    EXPECT_EQ(Generate(blocked, main), -1);
    EXPECT_TRUE(messages.Saw("Cannot create subdirectory KeyWordExclusion"));
    EXPECT_EQ(kw.WordPages().size(), 1u); // kept until the command resets

    // A word page whose name is taken by a folder.
    messages.Clear();
    std::filesystem::create_directories(out / "KeyWordExclusion_shop" / "shoes.html");
    EXPECT_EQ(Generate(out.path(), main), -1);
    EXPECT_TRUE(messages.Saw("shoes.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(main));

    FixedChooser cancel({true, {}, out.path()});
    EXPECT_EQ(kw.GenerateReport(cancel, main), -1);
    EXPECT_EQ(cancel.notes.at(0), "Output file: KeyWordExclusion_shop.html");
}

TEST_F(KeywordReportPages, ACancelDuringTheWordPagesEndsThemAtTheFifthWhichGetsNoRows) {
    KeywordReportMap report;
    for (const std::string word : {"aaaa", "bbbb", "cccc", "dddd", "eeee", "ffff", "gggg"})
        report[word] = Word(word, {Phrase(word + " x", 20, 0, 1)});
    RecordingKeywordHost host;
    host.cancel = true;
    kw.SetProgress(&host);
    kw.BuildReportPages(report);
    kw.SetProgress(nullptr);
    ASSERT_EQ(kw.WordPages().size(), 5u);
    EXPECT_NE(kw.WordPages().at("dddd").find("dddd x"), std::string::npos);
    EXPECT_NE(kw.WordPages().at("eeee").find("List of the search phrases"), std::string::npos);
    EXPECT_EQ(kw.WordPages().at("eeee").find("eeee x"), std::string::npos);
    EXPECT_EQ(host.texts, std::vector<std::string>{"generating reports in memory"});
}

TEST_F(KeywordReportPages, WithoutAConversionColumnTheWarningShowsAndMinusOnePrintsAsMinusOneHundred) {
    kw.SetConversionColumn(0);
    KeywordReportMap report;
    WordReport w = Word("boots", {Phrase("boots", 20, 0, 1)});
    w.stats.paidRebounds = 0;
    w.stats.paidHits = 0;
    w.stats.ComputeSummaryRatios();
    report["boots"] = w;
    kw.BuildReportPages(report);
    EXPECT_NE(kw.MainPage().find("haven't created a column on the conversion rate"), std::string::npos);
    EXPECT_NE(kw.MainPage().find("<FONT size=-1>-100.00</FONT>"), std::string::npos);
    EXPECT_NE(kw.MainPage().find("<FONT size=-1>-1.00</FONT>"), std::string::npos);
}

} // namespace
} // namespace quarn::test
