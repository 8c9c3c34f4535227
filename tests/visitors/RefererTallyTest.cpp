// The referrer analysis counts by number during the scan and builds its text-keyed maps when
// they are read: the maps follow every referral, whenever and however often they are built.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/ConfSchema.h"
#include "config/SearchEngines.h"
#include "visitors/RefererManager.h"

namespace quarn {
namespace {

class TallySession final : public ReferrerSession {
  public:
    bool AcceptsCookies() const override { return true; }
    void AddSearchReferral(EngineReferral) override {}
};

class TallyDocument final : public RefererDocument {
  public:
    std::int32_t WordSetMinimum() const override { return 0; }
    std::filesystem::path RunStorePath() const override { return {}; }
    std::unique_ptr<ReferrerReportEngine> MakeReferrerReportEngine(std::string_view,
                                                                   const std::filesystem::path&) override {
        return nullptr;
    }
};

class RefererTallyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const BuiltinSearchEngine& b : BuiltinSearchEngines()) {
            SearchEngineDef e;
            e.pattern = b.pattern;
            e.name = b.name;
            SplitParticule(b.particule, e);
            engines_.push_back(e);
        }
        manager_.SetSearchEngines(engines_);
    }
    void Analyse(std::string_view referrer, std::int32_t session, bool first, std::string_view page,
                 std::int32_t time, bool external = true) {
        manager_.SetCurrentPageText(page);
        manager_.AnalyseReferrer(0, referrer, session_, session, first, ReferrerPageHit{1, time, false}, 0, 1,
                                 external, false);
    }

    std::vector<SearchEngineDef> engines_;
    ReportDefinitionMap definitions_;
    TallyDocument document_;
    RefererManager manager_{"/p", definitions_, "/data", document_};
    TallySession session_;
};

TEST_F(RefererTallyTest, EverySessionNumberKeepsItsFirstTypeOnce) {
    // Ordinary, negative and very large session numbers; a later first page of the same session
    // with another type changes nothing.
    for (const std::int32_t s : {3, -5, 1 << 28}) {
        SCOPED_TRACE(s);
        Analyse("http://www.google.com/search?q=lamp", s, true, "/a", 10);
        Analyse("-", s, true, "/b", 11, false);
    }
    Analyse("/inside.html", 4, true, "/c", 12, false);
    const RefererStatistics& stats = manager_.Statistics();
    EXPECT_EQ(SortedSessionTypes(stats.referrerTypes),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{-5, kReferrerSearchEngine},
                                                                  {3, kReferrerSearchEngine},
                                                                  {4, kReferrerInternal},
                                                                  {1 << 28, kReferrerSearchEngine}}));
    EXPECT_EQ(stats.typeCounters, (ReferrerTypeCounters{3, 0, 1, 0}));
    // The first pages without a referrer still count as entries of their page.
    EXPECT_EQ(stats.entryNoReferrer.at("/b").count, 3);
    EXPECT_EQ(stats.entryNoReferrer.at("/b").sessions.Numbers(), (std::vector<std::int32_t>{-5, 3, 1 << 28}));
    EXPECT_EQ(stats.entryInternal.at("/c").count, 1);
}

TEST_F(RefererTallyTest, MapsFollowReferralsAnalysedAfterTheyWereBuilt) {
    Analyse("http://www.google.com/search?q=red+lamp", 0, true, "/a", 50);
    manager_.CompleteStatistics();
    EXPECT_EQ(manager_.Statistics().words.at("lamp").visitCount, 1);

    // Later and earlier in time, on another page, and an external site.
    Analyse("http://www.bing.com/search?q=red+lamp", 1, true, "/b", 40);
    Analyse("http://links.example.org/x", 1, false, "/a", 45);
    EXPECT_EQ(manager_.Statistics().phrases.at("red lamp").visitCount, 2);
    EXPECT_EQ(manager_.Statistics().phrases.at("red lamp").pages.size(), 2u);
    EXPECT_EQ(manager_.Statistics().pages.at("/a").visitCount, 2);

    manager_.CompleteStatistics();
    manager_.CompleteStatistics(); // starts afresh: nothing counted twice
    const RefererStatistics& stats = manager_.Statistics();
    const RefererStat& lamp = stats.words.at("lamp");
    EXPECT_EQ(lamp.visitCount, 2);
    EXPECT_EQ(lamp.visits, (std::vector<RefererVisit>{{40, 1}, {50, 0}})); // time order
    EXPECT_EQ(stats.phrases.at("red lamp").visits,
              (std::vector<RefererVisit>{{50, 0}, {40, 1}})); // scan order
    EXPECT_EQ(stats.wordSets.at("red lamp").pages.at("/b").sessions.Numbers(),
              (std::vector<std::int32_t>{1}));
    EXPECT_EQ(stats.pageByWordSet.at("/a").phrases.at("red lamp").count, 1);
    EXPECT_EQ(stats.pages.at("/a").phrases.at("red lamp").count, 1);
    EXPECT_EQ(stats.pages.at("/a").sessions.Numbers(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(stats.pages.at("/b").engineVisits.at("Bing"), 1);
    EXPECT_EQ(stats.externalReferrers.at("www.links.example.org").details.size(), 1u);
}

// The statistics derived on several threads are those derived on one.
TEST_F(RefererTallyTest, StatisticsDerivedSideBySideAreThoseDerivedInTurn) {
    const auto analyse = [&](RefererManager& m) {
        const char* referrers[] = {"http://www.google.com/search?q=red+lamp+shade",
                                   "http://www.bing.com/search?q=lamp", "http://links.example.org/x",
                                   "http://www.google.com/search?q=blue+lamp", "-"};
        for (std::int32_t i = 0; i < 60; ++i) {
            m.SetCurrentPageText(i % 3 ? "/a" : "/b");
            m.AnalyseReferrer(0, referrers[i % 5], session_, i / 2, i % 2 == 0,
                              ReferrerPageHit{1, 1000 - i, false}, 0, 1, i % 5 != 4, false);
        }
    };
    // Every entry as text: counts, sessions, visits and sub-entries.
    const auto text = [](const RefererStatMap& map) {
        std::map<std::string, std::string> out;
        for (const auto& [key, st] : map) {
            std::string& t = out[key];
            t = std::to_string(st.visitCount) + "/" + std::to_string(st.cookieSessions) + ":";
            for (std::int32_t n : st.sessions)
                t += std::to_string(n) + ",";
            for (const RefererVisit& v : st.visits)
                t += std::to_string(v.time) + "@" + std::to_string(v.session) + ",";
            for (const SubStatMap* subs : {&st.pages, &st.phrases, &st.details})
                for (const auto& [sub, stat] : std::map<std::string, SubStat>(subs->begin(), subs->end()))
                    t += "|" + sub + "=" + std::to_string(stat.count) + "x" +
                         std::to_string(stat.sessions.Size());
        }
        return out;
    };
    RefererManager four{"/p", definitions_, "/data", document_};
    four.SetSearchEngines(engines_);
    analyse(manager_);
    analyse(four);
    manager_.CompleteStatistics(1);
    four.CompleteStatistics(4);
    const RefererStatistics &a = manager_.Statistics(), &b = four.Statistics();
    ASSERT_FALSE(a.wordSets.empty());
    ASSERT_FALSE(a.pageByWordSet.empty());
    for (const auto member :
         {&RefererStatistics::phrases, &RefererStatistics::pages, &RefererStatistics::words,
          &RefererStatistics::wordSets, &RefererStatistics::pageByWordSet, &RefererStatistics::engineByPage,
          &RefererStatistics::externalReferrers})
        EXPECT_EQ(text(b.*member), text(a.*member));
    EXPECT_EQ(b.wordSetTexts, a.wordSetTexts);
}

} // namespace
} // namespace quarn
