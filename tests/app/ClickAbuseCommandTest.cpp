#include "app/ClickAbuseCommand.h"

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "scan/ScanProgress.h"

namespace quarn {
namespace {

// A document without an analysis: the engine cannot load the report's rows and stops.
TEST(ClickAbuseCommand, KeywordExclusionOfferedOnlyOnPaidSearchPhrases)
{
    struct Case {
        int report;
        bool optimiserData;
        MsgAnswer answer;
        bool asked;
        bool excluded;
    } cases[] = {
        {kPaidSearchReportId, true, MsgAnswer::Yes, true, true},
        {kPaidSearchReportId, true, MsgAnswer::No, true, false},
        {kPaidSearchReportId, false, MsgAnswer::Yes, false, false},
        {kPaidReferrerReportId, true, MsgAnswer::Yes, false, false},
        {kDisplayNetworkReportId, true, MsgAnswer::Yes, false, false},
        {5, true, MsgAnswer::Yes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        test::TempDir dir;
        CDaoViewDoc doc(dir.path());
        doc.currentReportId = c.report;
        test::ScriptedMessages messages;
        messages.Answer(c.answer);
        int windows = 0, exclusions = 0;
        ClickAbuseCommandHooks hooks;
        hooks.showReport = [&](ClickAbuseReport&) { ++windows; };
        hooks.optimiserHasData = [&] { return c.optimiserData; };
        hooks.keywordExclusionReport = [&] { ++exclusions; };
        EXPECT_FALSE(RunClickAbuseCommand(doc, kAllRowsText, hooks));
        EXPECT_EQ(windows, 0);
        EXPECT_EQ(messages.Saw(kKeywordExclusionQuestion), c.asked);
        EXPECT_EQ(exclusions, c.excluded ? 1 : 0);
        EXPECT_FALSE(TheScanProgress().cancelFlag);
    }
}

} // namespace
} // namespace quarn
