// The scan's referrer host hands each session its search referrals: every referral keeps its own
// phrase, also when a later pass numbers the phrases anew on a pool of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "NoEngineRefererDocument.h"
#include "config/SearchEngines.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanReferrerHost.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "visitors/RefererManager.h"

namespace quarn {
namespace {

TEST(ScanReferrerHost, EachPassHandsItsSessionsTheirOwnPhrases) {
    std::vector<SearchEngineDef> engines(1);
    engines[0].pattern = "look.example";
    engines[0].name = "Look";
    SplitParticule("q", engines[0]);
    test::NoEngineRefererDocument document;
    ScanReferrerSettings settings;
    settings.engines = &engines;
    ScanReferrerHost host(document, settings);
    // The second pass numbers the phrases in another order than the first.
    const std::vector<std::vector<std::string>> passes = {{"red shoes", "blue hat", "red shoes", "blue hat"},
                                                          {"blue hat", "green", "red shoes", "green"}};
    for (const auto& phrases : passes) {
        SessionScanContext shared; // the pass's text pool
        ScanTableContext tables;
        tables.sessions = &shared;
        EntryPage root(tables, nullptr);
        host.SetupReferrerReports({}, root, {});
        std::map<std::string, std::int32_t> referrerIds; // the scan's referrer numbers
        std::vector<std::string> referrers;
        for (const std::string& phrase : phrases) {
            std::string plus = phrase;
            std::replace(plus.begin(), plus.end(), ' ', '+');
            const std::string referrer = "http://look.example/s?q=" + plus;
            if (referrerIds.try_emplace(referrer, static_cast<std::int32_t>(referrers.size())).second)
                referrers.push_back(referrer);
        }
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            std::string plus = phrases[i];
            std::replace(plus.begin(), plus.end(), ' ', '+');
            const std::int32_t id = referrerIds.at("http://look.example/s?q=" + plus);
            ClickPathSession& s = *root.CreateEntry()->GetSession();
            s.pageHits.resize(1);
            host.SetCurrentPageText("/a.html", 0);
            ReferrerCall call;
            call.textId = id;
            call.text = referrers[static_cast<std::size_t>(id)];
            call.session = &s;
            call.visitor = static_cast<std::int32_t>(i);
            call.firstPage = true;
            call.pageHit = &s.pageHits[0];
            call.external = true;
            host.AnalyseReferrer(call);
            ASSERT_EQ(s.SearchReferrals().size(), 1u) << phrases[i];
            EXPECT_EQ(s.SearchReferrals()[0].phrase, plus);
        }
    }
}

} // namespace
} // namespace quarn
