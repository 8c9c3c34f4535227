#include <gtest/gtest.h>

#include "app/CaptionModel.h"
#include "app/KeyHelp.h"
#include "app/ReportCaption.h"

namespace quarn {
namespace {

ViewFlags Flags(std::int32_t report) {
    ViewFlags f;
    f.reportId = report;
    return f;
}

TEST(KeyHelp, TheLineNamesTheKeysTheReportOffers) {
    struct Case {
        const char* name;
        ViewFlags flags;
        std::string text;
    } cases[] = {
        {"a report without keys", Flags(2), ""},
        {"chart",
         [] {
             auto f = Flags(5);
             f.chart = true;
             return f;
         }(),
         "F8 DISPLAY CHART"},
        {"pages, aliases off", Flags(6), "F7 DISPLAY PAGES ALIASES   Right click on a line = Details"},
        {"pages, aliases on",
         [] {
             auto f = Flags(27);
             f.aliasMode = true;
             return f;
         }(),
         "F7 DISPLAY REAL PAGES NAMES"},
        {"internal search", Flags(40), "F5 Define Internal Search Engine   Right click on a line = Details"},
        {"custom report", Flags(42), "F5 Define Custom Report   Right click on a line = Details"},
        {"name look-up", Flags(36), "Right click on a line = Fetch the DNS"},
        {"search phrases with goal values",
         [] {
             auto f = Flags(19);
             f.goalValue = 1;
             return f;
         }(),
         "Right click on a line = Position on search engine   F9 Toogle: ROI/Net Revenue/% users   "
         "F5 CHANGE PRICE/KEYWORDS"},
        {"display network, click fraud and goal values",
         [] {
             auto f = Flags(39);
             f.clickFraud = true;
             f.goalValue = 1;
             return f;
         }(),
         "F6 SCAN FOR CLICK FRAUD   F9 Toogle: ROI/Net Revenue/% users   F5 CHANGE PRICE/REFERER   "
         "Right click on a line = Details"},
        {"external referrers, mail filter 1",
         [] {
             auto f = Flags(21);
             f.mailFilter = 1;
             return f;
         }(),
         "F3 Website Referrers Only   Right click on a line = Details"},
        {"external referrers, mail filter 2",
         [] {
             auto f = Flags(21);
             f.mailFilter = 2;
             return f;
         }(),
         "F3 Any Referrer (websites or emails)   Right click on a line = Details"},
        {"goal values without a price report",
         [] {
             auto f = Flags(4);
             f.goalValue = 1;
             return f;
         }(),
         "F9 Toogle: ROI/Net Revenue/% users   Right click on a line = Details"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyHelpText(c.flags), c.text);
    }
}

TEST(ReportCaption, PlaceholdersAreReplacedOnceEach) {
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"from DATE_LOG1 to DATE_LOG2", "from 2011/3/7 to 2011/3/30"},
        {"DATE_LOG1DATE_LOG2", "2011/3/72011/3/30"},
        {"DATE_LOG2 DATE_LOG2", "2011/3/30 2011/3/30"},
        {"DATE_LOG", "DATE_LOG"},
        {"DATE_LOGX DATE_LOG1", "DATE_LOGX 2011/3/7"},
        {"DATE_LOGDATE_LOG1", "DATE_LOG2011/3/7"},
        {"no placeholder", "no placeholder"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReplaceDatePlaceholders(c.text, "2011/3/7", "2011/3/30"), c.result);
    }
    // A long title keeps its whole text.
    const std::string longTitle = std::string(250, 'x') + " DATE_LOG1";
    EXPECT_EQ(ReplaceDatePlaceholders(longTitle, "a", "b"), std::string(250, 'x') + " a");
}

TEST(ReportCaption, TheTitleTextWinsOnlyAtTheNextInitialUpdate) {
    CaptionModel caption;
    std::vector<std::string> shown;
    caption.onShow = [&](const std::string& text) { shown.push_back(text); };
    caption.SetCaption("  Daily Traffic");
    caption.SetTitleText("from 2011/3/7 to 2011/3/9");
    EXPECT_EQ(caption.Shown(), "  Daily Traffic");
    caption.InitialUpdate();
    EXPECT_EQ(caption.Shown(), "from 2011/3/7 to 2011/3/9");
    EXPECT_EQ(caption.GetCaption(), "  Daily Traffic");
    caption.SetTitleText({});
    caption.InitialUpdate();
    EXPECT_EQ(caption.Shown(), "  Daily Traffic");
    caption.SetCaption("");
    EXPECT_EQ(caption.GetCaption(), "");
    EXPECT_EQ(shown, (std::vector<std::string>{"  Daily Traffic", "from 2011/3/7 to 2011/3/9",
                                               "  Daily Traffic", ""}));
}

} // namespace
} // namespace quarn
