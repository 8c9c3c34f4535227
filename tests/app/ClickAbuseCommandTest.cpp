#include "app/ClickAbuseCommand.h"

#include <gtest/gtest.h>

#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "scan/ScanProgress.h"

namespace quarn {
namespace {

// A document without an analysis: the engine cannot load the report's rows and stops.
TEST(ClickAbuseCommand, StoppedEngineShowsNoWindowAndPaidSearchStillOffersExclusion) {
    struct Case {
        int report;
        bool offered;
    } cases[] = {
        {kPaidSearchReportId, true},
        {kPaidReferrerReportId, false},
        {kDisplayNetworkReportId, false},
        {5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        test::TempDir dir;
        CDaoViewDoc doc(dir.path());
        doc.currentReportId = c.report;
        test::ScriptedMessages messages;
        int windows = 0, offers = 0;
        ClickAbuseCommandHooks hooks;
        hooks.showReport = [&](ClickAbuseReport&) { ++windows; };
        hooks.keywordExclusion = [&] { ++offers; };
        EXPECT_FALSE(RunClickAbuseCommand(doc, kAllRowsText, hooks));
        EXPECT_EQ(windows, 0);
        EXPECT_EQ(offers, c.offered ? 1 : 0);
        EXPECT_FALSE(TheScanProgress().cancelFlag);
    }
}

} // namespace
} // namespace quarn
