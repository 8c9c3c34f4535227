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
#include "scan/ScanProgress.h"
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

// A report engine that notes, when the reports are computed, each session's search referrals.
class ReferralNotingEngine final : public ReferrerReportEngine {
  public:
    explicit ReferralNotingEngine(std::vector<std::string>& seen) : seen_(seen) {}
    void SetClickPathStore(const std::filesystem::path&) override {}
    void SetOutputFolder(const std::filesystem::path&) override {}
    void SetEntryTable(EntryPage* root) override {
        if (root) root_ = root;
    }
    void SetSessionReferrerTypes(const ReferrerTypeMap*) override {}
    void SetReportTasks(const std::vector<ReportTask>&) override {}
    void SetSourceTable(SearchEngineDef*, int) override {}
    void SetScanContext(const TextMap<std::string>*) override {}
    void SetAuthUsersManager(AuthUsersManager*) override {}
    void GenerateReports(JobHost*) override {
        for (std::int32_t i = 0; i <= root_->GetLastEntryIndex(); ++i)
            for (const SearchReferral& r : root_->GetEntryAt(i)->GetSession()->SearchReferrals())
                seen_.push_back(std::to_string(i) + " " + std::string(r.phrase) + " page " +
                                std::to_string(r.numbers[1]) + (r.paidHit ? " paid" : "") +
                                (r.numbers[0] ? " paid-referral" : ""));
    }

  private:
    std::vector<std::string>& seen_;
    EntryPage* root_ = nullptr;
};

class NotingDocument final : public RefererDocument {
  public:
    std::vector<std::string> seen;
    std::int32_t WordSetMinimum() const override { return 0; }
    std::filesystem::path RunStorePath() const override { return {}; }
    std::unique_ptr<ReferrerReportEngine> MakeReferrerReportEngine(std::string_view,
                                                                   const std::filesystem::path&) override {
        return std::make_unique<ReferralNotingEngine>(seen);
    }
};

class QuietHost final : public JobHost {
  public:
    void SetPercentage(int) override {}
    void SetProgressText(const std::string&) override {}
    void DisableCancelButton() override {}
    void Finished() override {}
};

TEST(ScanReferrerHost, ReferralsHandedLaterReachTheirSessionsBeforeTheReports) {
    // Two sessions of search referrals (one from a paid hit), handed at once and handed later:
    // the referrer reports see the same referrals in the same order.
    std::vector<std::vector<std::string>> seen;
    for (const bool later : {false, true}) {
        std::vector<SearchEngineDef> engines(1);
        engines[0].pattern = "look.example";
        engines[0].name = "Look";
        SplitParticule("q", engines[0]);
        NotingDocument document;
        ScanReferrerSettings settings;
        settings.engines = &engines;
        ScanReferrerHost host(document, settings);
        SessionScanContext shared;
        ScanTableContext tables;
        tables.sessions = &shared;
        EntryPage root(tables, nullptr);
        host.SetupReferrerReports({}, root, {});
        const std::vector<std::string> referrers = {"http://look.example/s?q=red+shoes",
                                                    "http://look.example/s?q=blue", "http://other.example/"};
        const struct {
            int session, referrer;
            bool paid;
        } hits[] = {{0, 0, false}, {0, 1, true}, {0, 2, false}, {1, 1, false}, {1, 0, false}};
        ClickPathSession* sessions[2] = {root.CreateEntry()->GetSession(), root.CreateEntry()->GetSession()};
        int index[2] = {0, 0};
        for (const auto& h : hits) {
            ClickPathSession& s = *sessions[h.session];
            s.pageHits.emplace_back().paid = h.paid;
        }
        for (const auto& h : hits) {
            ClickPathSession& s = *sessions[h.session];
            const int k = index[h.session]++;
            SessionPageHit copy = s.pageHits[static_cast<std::size_t>(k)];
            host.SetCurrentPageText("/a.html", 0);
            ReferrerCall call;
            call.textId = h.referrer;
            call.text = referrers[static_cast<std::size_t>(h.referrer)];
            call.session = &s;
            call.visitor = h.session;
            call.firstPage = k == 0;
            call.pageHit = later ? &copy : &s.pageHits[static_cast<std::size_t>(k)];
            call.pageIndex = k;
            call.external = true;
            call.acceptsCookies = later ? 0 : -1;
            call.searchReferralLater = later;
            host.AnalyseReferrer(call);
            if (later) {
                EXPECT_TRUE(s.SearchReferrals().empty()) << "handed before the reports";
            }
        }
        QuietHost progress;
        host.FinishScan(progress);
        seen.push_back(document.seen);
    }
    const std::vector<std::string> expected = {"0 red+shoes page 0", "0 blue page 1 paid paid-referral",
                                               "1 blue page 0", "1 red+shoes page 1"};
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(seen[1], expected);
}

} // namespace
} // namespace quarn
