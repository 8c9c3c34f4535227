#include "app/ClickAbuseCommand.h"

#include <gtest/gtest.h>

#include "RunDocument.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "app/CDaoViewDoc.h"
#include "clickpath/WebServices.h"
#include "ppc/WebServiceLink.h"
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

class RecordingLink final : public WebServiceLink {
  public:
    int UpdateProxyList(std::string&, const std::filesystem::path&) override { return -1; }
    int PostDisplayNetworkData(const std::string& form, std::map<std::string, std::int32_t>& scores,
                               const std::string& servicePath) override {
        posts.push_back(servicePath + " " + form);
        scores["site.one"] = 12;
        return -1;
    }
    std::vector<std::string> posts;
};

class DisplayExchangeCommand : public test::RunDocument {
  protected:
    void TearDown() override { SetWebServiceSettings(WebServiceSettings{}); }
};

// F6's exchange on the display network: the document's period, permission and rated websites.
TEST_F(DisplayExchangeCommand, UsesTheDocumentsPermissionAndScores) {
    doc.SetFirstDateText("2024/3/1");
    doc.SetLastDateText("2024/3/10");
    const ClickAbuseSources sources = ClickAbuseSourcesOf(doc, kDisplayNetworkReportId);
    ClickFraudEngine engine(sources, {});
    engine.Visitors().displayReferrerStats["site.one"] = {3, 2, 1, 1};
    engine.Visitors().displayShareOver120 = engine.Visitors().displayShareOver180 = 0.5;
    RecordingLink link;

    // No service configured: nothing is asked or sent.
    ExchangeDisplayNetworkStats(doc, engine, sources, &link);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_TRUE(link.posts.empty());

    WebServiceSettings s;
    s.serviceAddress = "https://service.invalid";
    SetWebServiceSettings(s);
    messages.Answer(MsgAnswer::Yes);
    ExchangeDisplayNetworkStats(doc, engine, sources, &link);
    ASSERT_EQ(link.posts.size(), 1u);
    EXPECT_EQ(link.posts[0], "/display_nw.php value=%5Bsite.one%2B3%2B2%2B100%2B100%5D");
    EXPECT_EQ(doc.LoadPermissionToTransmit(), 1);
    EXPECT_EQ(doc.Config().ratedWebsites.at("site.one"), 10);
}

} // namespace
} // namespace quarn
