#include "ppc/AdAccountImport.h"

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"

namespace quarn {
namespace {

using test::ScriptedMessages;
using test::TempDir;

// A French placement export: title line, header row, data rows (8-bit, Windows-1252).
std::string FrenchExport(char sep)
{
    const std::vector<std::string> header{"Placement state", "Site", "Nom d'affichage des crit\xe8res", "Campagne",
                                          "Groupe d'annonces", "Status", "Max. CPC", "Clics", "Impressions", "CTR",
                                          "CPC moy.", "CPM moy.", "Co\xfbt", "Destination URL"};
    auto line = [&](const std::vector<std::string>& fields) {
        std::string out;
        for (const std::string& f : fields) out += (sep == ',' ? "\"" + f + "\"" : f) + sep;
        out.pop_back();
        return out + "\n";
    };
    auto row = [&](const std::string& site, const std::string& clicks, const std::string& impressions,
                   const std::string& cost) {
        return line({"on", site, "x", "c", "g", "ok", "1", clicks, impressions, "1%", cost, "2", "3", "u"});
    };
    return "Rapport des emplacements\n" + line(header) + row("http://www.news.test", "12", "1000", "0.125") +
           row("blog.test::extra", "3", "50", "0.124") + row("www.", "4", "60", "0.5") +
           row("quiet.test", "0", "500", "0.3") + row("  spaced   site  ", "1", "1", "1");
}

std::string Utf16(const std::string& ansi)
{
    std::string out = "\xff\xfe";
    for (char c : ansi) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(AdAccountImport, FrenchExportInEveryForm)
{
    for (const std::string& bytes : {FrenchExport('\t'), FrenchExport(','), Utf16(FrenchExport('\t'))}) {
        AdAccountFigures figures;
        bool cost = false;
        ASSERT_EQ(ReadAdAccountExport(bytes, figures, cost), AdFileResult::Read);
        EXPECT_TRUE(cost);
        ASSERT_EQ(figures.sites.size(), 4u);
        const SiteAdFigures& news = figures.sites.at("news.test");
        EXPECT_EQ(news.clicks, 12);
        EXPECT_EQ(news.impressions, 1000);
        EXPECT_EQ(news.costHundredths, 13);
        EXPECT_EQ(figures.sites.at("blog.test").costHundredths, 12);
        EXPECT_EQ(figures.sites.at("www.").clicks, 4);
        EXPECT_EQ(figures.sites.count("quiet.test"), 0u);  // no clicks: not kept, yet counted
        EXPECT_EQ(figures.sites.at("spaced site").clicks, 1);
        EXPECT_EQ(figures.totalImpressions, 1000 + 50 + 60 + 500 + 1);
        EXPECT_EQ(figures.totalClicks, 12 + 3 + 4 + 1);
    }
}

TEST(AdAccountImport, SecondImportAddsNothing)
{
    TempDir dir;
    const auto file = dir.Write("placements.csv", FrenchExport('\t'));
    ScriptedMessages messages;
    AdAccountFigures figures;
    std::vector<std::map<std::u16string, float>> prices;
    ImportAdAccountFiles({dir / "missing.csv", file}, figures, [&](const auto& p) { prices.push_back(p); });
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_FLOAT_EQ(prices[0].at(u"news.test"), 0.13f);
    EXPECT_TRUE(messages.Saw("The import was successful"));
    const SiteAdFigures total = figures.sites.at(kAdTotalSite);
    EXPECT_EQ(total.clicks, 20);
    EXPECT_EQ(total.loggedClicks, 20);
    EXPECT_EQ(total.impressions, 1611);

    ImportAdAccountFiles({file}, figures, [&](const auto& p) { prices.push_back(p); });
    EXPECT_EQ(figures.sites.at("news.test").clicks, 12);
    EXPECT_EQ(figures.sites.at(kAdTotalSite).clicks, 20);
    EXPECT_EQ(prices.back().count(u"Total"), 0u);
}

TEST(AdAccountImport, DamagedAndForeignFiles)
{
    struct Case {
        std::string bytes;
        AdFileResult result;
    } cases[] = {
        {"no line end at all", AdFileResult::Unrecognized},
        {"one line only\n", AdFileResult::Unrecognized},
        {"title\n" + std::string(600, 'x') + "\n", AdFileResult::Unrecognized},
        {"title\nname,value\nbob,3\n", AdFileResult::NotAnExport},
        {"", AdFileResult::Unrecognized},
        {"\xff\xfe", AdFileResult::Unrecognized},
        {"\xff\xfe\x41", AdFileResult::Unrecognized},
    };
    for (const Case& c : cases) {
        AdAccountFigures figures;
        bool cost = true;
        EXPECT_EQ(ReadAdAccountExport(c.bytes, figures, cost), c.result) << c.bytes.substr(0, 20);
        EXPECT_TRUE(figures.sites.empty());
    }
    // A foreign file ends the import before the files after it.
    TempDir dir;
    ScriptedMessages messages;
    AdAccountFigures figures;
    ImportAdAccountFiles({dir.Write("a.txt", "title\nname,value\nbob,3\n"), dir.Write("b.txt", FrenchExport('\t'))},
                         figures, {});
    EXPECT_TRUE(figures.sites.empty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.Saw("Unrecognized format, the import failed."));
}

TEST(AdAccountImport, EnglishAccountExportWithTitleLines)
{
    const std::string bytes =
        "Report\nAccount x\nPeriod\n"
        "Gregorian date\tAccount name\tAd group\tAd distribution\tLanguage\tWebsite URL\tCampaign name\tImpressions\t"
        "Clicks\tCTR\tAverage CPC\tSpend\tAvg. position\tConversions\tConversion rate (%)\tCPA\n"
        "1/1/2024\tacc\tg\tcontent\ten\thttp://site.test\tcamp\t300\t7\t2%\t0.41\t3\t1\t0\t0\t0\n";
    AdAccountFigures figures;
    bool cost = false;
    ASSERT_EQ(ReadAdAccountExport(bytes, figures, cost), AdFileResult::Read);
    EXPECT_TRUE(cost);
    ASSERT_EQ(figures.sites.count("site.test"), 1u);
    EXPECT_EQ(figures.sites.at("site.test").clicks, 7);
    EXPECT_EQ(figures.sites.at("site.test").impressions, 300);
    EXPECT_EQ(figures.sites.at("site.test").costHundredths, 41);
}

} // namespace
} // namespace quarn
