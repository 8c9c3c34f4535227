// The referrer analysis counts by number during the scan and builds its text-keyed maps when
// they are read: the maps follow every referral, whenever and however often they are built.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "NoEngineRefererDocument.h"
#include "config/ConfSchema.h"
#include "config/SearchEngines.h"
#include "visitors/RefererManager.h"

namespace quarn {
namespace {

class TallySession final : public ReferrerSession {
  public:
    bool AcceptsCookies() const override { return true; }
    void AddSearchReferral(const EngineReferral&) override {}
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
        manager_.AnalyseReferrer(-1, referrer, session_, session, first, ReferrerPageHit{1, time, false}, 0,
                                 1, external, false);
    }

    std::vector<SearchEngineDef> engines_;
    ReportDefinitionMap definitions_;
    test::NoEngineRefererDocument document_;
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

// Every entry as text: counts, sessions, visits and sub-entries.
std::map<std::string, std::string> EntriesAsText(const RefererStatMap& map) {
    std::map<std::string, std::string> out;
    for (const auto& [key, st] : map) {
        std::string& t = out[std::string(key)];
        t = std::to_string(st.visitCount) + "/" + std::to_string(st.cookieSessions) + ":";
        for (std::int32_t n : st.sessions)
            t += std::to_string(n) + ",";
        for (const RefererVisit& v : st.visits)
            t += std::to_string(v.time) + "@" + std::to_string(v.session) + ",";
        for (const SubStatMap* subs : {&st.pages, &st.phrases, &st.details})
            for (const auto& [sub, stat] : std::map<std::string, SubStat>(subs->begin(), subs->end()))
                t +=
                    "|" + sub + "=" + std::to_string(stat.count) + "x" + std::to_string(stat.sessions.Size());
    }
    return out;
}

std::map<std::string, std::string> EntriesAsText(const EntryPageMap& map) {
    std::map<std::string, std::string> out;
    for (const auto& [key, stat] : map)
        out[std::string(key)] = std::to_string(stat.count) + ":" + std::to_string(stat.sessions.Size());
    return out;
}

constexpr RefererStatMap RefererStatistics::*kTextMaps[] = {
    &RefererStatistics::phrases,          &RefererStatistics::pages,         &RefererStatistics::words,
    &RefererStatistics::wordSets,         &RefererStatistics::pageByWordSet, &RefererStatistics::engineByPage,
    &RefererStatistics::externalReferrers};

// A session that writes down the search referrals it is given.
class RecordingSession final : public ReferrerSession {
  public:
    bool AcceptsCookies() const override { return true; }
    void AddSearchReferral(const EngineReferral& r) override {
        log += std::string(r.phrase) + "|" + std::string(r.referrer) + "|" + std::string(r.engineName) + "|" +
               std::to_string(r.paid) + "|" + std::to_string(r.pageIndex) + "|" +
               std::to_string(r.engineIndex) + "\n";
    }
    std::string log;
};

// The texts of a numbered referrer and page are analysed once per number; every referral still
// gets what an analysis of its own text gives, and every number is handed out in the same order.
TEST_F(RefererTallyTest, ReferrersAnalysedOncePerNumberGiveWhatEachReferralsOwnAnalysisGives) {
    const std::vector<std::string> referrers = {
        "http://www.google.com/search?q=red+lamp+shade", // search with a phrase
        "http://www.bing.com/search?q=lamp",
        "http://www.google.com/search?hl=en", // search without a phrase
        "http://links.example.org/x",         // external site
        "http://links.example.org/y",         // the same site, another detail
        "http://",                            // no host
        "/inside.html",                       // internal
        "-"};
    const std::vector<std::string> pages = {"/a", "/b", "/c"};
    struct Referral {
        std::size_t referrer, page;
        std::int32_t session;
        bool first;
    };
    std::vector<Referral> referrals;
    for (std::int32_t i = 0; i < 90; ++i)
        referrals.push_back({static_cast<std::size_t>((i * 7 + i / 9) % 8), static_cast<std::size_t>(i % 3),
                             i / 3, i % 3 == 0});
    const auto run = [&](RefererManager& m, RecordingSession& session, bool numbered) {
        std::string seen;
        for (std::size_t k = 0; k < referrals.size(); ++k) {
            const Referral& r = referrals[k];
            const bool external = r.referrer < 6;
            if (numbered)
                m.SetCurrentPage(pages[r.page], static_cast<std::int32_t>(r.page));
            else
                m.SetCurrentPageText(pages[r.page]);
            m.AnalyseReferrer(numbered && external ? static_cast<std::int32_t>(r.referrer) : -1,
                              referrers[r.referrer], session, r.session, r.first,
                              ReferrerPageHit{1, 5000 - static_cast<std::int32_t>(k), k % 4 == 0},
                              static_cast<std::int32_t>(k % 3), 1, external, false);
            seen += std::string(m.CurrentKeyText()) + "|" + std::string(m.EngineHostText()) + "|" +
                    std::to_string(m.LastEngine()) + "\n";
        }
        return seen;
    };
    std::vector<SearchEngineDef> numberedEngines = engines_;
    RefererManager numbered{"/p", definitions_, "/data", document_};
    numbered.SetSearchEngines(numberedEngines);
    RecordingSession own, shared;
    const std::string ownSeen = run(manager_, own, false), sharedSeen = run(numbered, shared, true);
    EXPECT_EQ(sharedSeen, ownSeen);
    EXPECT_EQ(shared.log, own.log);
    ASSERT_FALSE(own.log.empty());

    manager_.CompleteStatistics();
    numbered.CompleteStatistics();
    const RefererStatistics &a = manager_.Statistics(), &b = numbered.Statistics();
    ASSERT_FALSE(a.externalReferrers.empty());
    for (const auto member : kTextMaps)
        EXPECT_EQ(EntriesAsText(b.*member), EntriesAsText(a.*member));
    EXPECT_EQ(EntriesAsText(b.entryInternal), EntriesAsText(a.entryInternal));
    EXPECT_EQ(EntriesAsText(b.entryNoReferrer), EntriesAsText(a.entryNoReferrer));
    EXPECT_EQ(b.typeCounters, a.typeCounters);
    EXPECT_EQ(SortedSessionTypes(b.referrerTypes), SortedSessionTypes(a.referrerTypes));
    // The engines' counters, sessions and hosts agree too.
    manager_.FlushEngineStatistics();
    numbered.FlushEngineStatistics();
    for (std::size_t i = 0; i < engines_.size(); ++i) {
        EXPECT_EQ(numberedEngines[i].counter, engines_[i].counter) << engines_[i].name;
        EXPECT_EQ(numberedEngines[i].ids.Numbers(), engines_[i].ids.Numbers()) << engines_[i].name;
        EXPECT_EQ(numberedEngines[i].texts, engines_[i].texts) << engines_[i].name;
    }
}

// The statistics derived on several threads are those derived on one.
TEST_F(RefererTallyTest, StatisticsDerivedSideBySideAreThoseDerivedInTurn) {
    const auto analyse = [&](RefererManager& m) {
        const char* referrers[] = {"http://www.google.com/search?q=red+lamp+shade",
                                   "http://www.bing.com/search?q=lamp", "http://links.example.org/x",
                                   "http://www.google.com/search?q=blue+lamp", "-"};
        for (std::int32_t i = 0; i < 60; ++i) {
            m.SetCurrentPageText(i % 3 ? "/a" : "/b");
            m.AnalyseReferrer(-1, referrers[i % 5], session_, i / 2, i % 2 == 0,
                              ReferrerPageHit{1, 1000 - i, false}, 0, 1, i % 5 != 4, false);
        }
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
    for (const auto member : kTextMaps)
        EXPECT_EQ(EntriesAsText(b.*member), EntriesAsText(a.*member));
    EXPECT_EQ(b.wordSetTexts, a.wordSetTexts);
}

// The phrases' words and word sets are split beside the analysis as the phrases come (in
// batches); a completion after the maps were released splits them afresh: both give the same maps.
TEST_F(RefererTallyTest, WordsSplitBesideTheAnalysisAreThoseSplitAtTheEnd) {
    const char* words[] = {"red", "lamp", "blue", "shade", "oak", "table", "lamp", "red"};
    for (std::int32_t i = 0; i < 400; ++i) {
        // 200 distinct phrases of two or three words, each met twice, some words shared.
        const std::int32_t p = i % 200;
        std::string q =
            std::string(words[p % 8]) + "+" + words[(p / 8) % 8] + (p % 3 ? "+w" + std::to_string(p) : "");
        Analyse("http://www.google.com/search?q=" + q, i, true, p % 2 ? "/a" : "/b", 1000 + i);
    }
    manager_.CompleteStatistics(4);
    const auto asText = [](const RefererStatistics& s) {
        std::map<std::string, std::string> setTexts; // the keys are the statistics' own
        for (const auto& [key, text] : s.wordSetTexts)
            setTexts[std::string(key)] = text;
        return std::make_tuple(EntriesAsText(s.words), EntriesAsText(s.wordSets),
                               EntriesAsText(s.pageByWordSet), setTexts);
    };
    const auto beside = asText(manager_.Statistics());
    ASSERT_GT(std::get<0>(beside).size(), 100u);
    manager_.ReleaseStatistics();
    EXPECT_EQ(asText(manager_.Statistics()), beside);
}

// The scan leaves out the later pages of a session that have no outside referrer: they must
// change nothing of what the analysis keeps.
TEST_F(RefererTallyTest, LaterPagesWithoutAnOutsideReferrerChangeNothing) {
    struct Page {
        const char* referrer;
        bool external;
    };
    // Each session's pages; the first of each is always analysed.
    const std::vector<std::vector<Page>> sessions = {
        {{"-", false}, {"/a", false}, {"http://www.google.com/search?q=red+lamp", true}, {"-", false}},
        {{"http://links.example.org/x", true}, {"/b", false}, {"/a", false}},
        {{"/c", false}, {"http://www.bing.com/search?q=lamp", true}, {"/b", false}},
        {{"-", false}}};
    const auto analyse = [&](RefererManager& m, bool all) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(sessions.size()); ++i)
            for (std::size_t k = 0; k < sessions[i].size(); ++k) {
                const Page& p = sessions[i][k];
                if (!all && k > 0 && !p.external) continue;
                m.SetCurrentPageText(k % 2 ? "/a" : "/b");
                m.AnalyseReferrer(-1, p.referrer, session_, i, k == 0,
                                  ReferrerPageHit{1, 100 + i * 10 + static_cast<std::int32_t>(k), false},
                                  static_cast<std::int32_t>(k), 1, p.external, false);
            }
    };
    RefererManager some{"/p", definitions_, "/data", document_};
    some.SetSearchEngines(engines_);
    analyse(manager_, true);
    analyse(some, false);
    const RefererStatistics &a = manager_.Statistics(), &b = some.Statistics();
    for (const auto member : kTextMaps)
        EXPECT_EQ(EntriesAsText(b.*member), EntriesAsText(a.*member));
    EXPECT_EQ(EntriesAsText(b.entryInternal), EntriesAsText(a.entryInternal));
    EXPECT_EQ(EntriesAsText(b.entryNoReferrer), EntriesAsText(a.entryNoReferrer));
    EXPECT_EQ(SortedSessionTypes(b.referrerTypes), SortedSessionTypes(a.referrerTypes));
    EXPECT_EQ(b.typeCounters, a.typeCounters);
}

TEST_F(RefererTallyTest, ReleasedMapsComeBackCompleteWhenReadAgain) {
    Analyse("http://www.google.com/search?q=red+lamp", 0, true, "/a", 50);
    Analyse("http://www.bing.com/search?q=red+lamp", 1, true, "/b", 40);
    Analyse("http://links.example.org/x", 2, true, "/a", 45);
    Analyse("-", 3, true, "/c", 46, false);
    ASSERT_TRUE(manager_.FinishScan());
    const auto facts = [](const RefererStatistics& s) {
        return std::make_tuple(s.words.at("lamp").visits, s.wordSets.at("red lamp").sessions.Numbers(),
                               s.pageByWordSet.at("/a").phrases.at("red lamp").count,
                               s.pages.at("/a").sessions.Numbers(), s.pages.at("/b").engineVisits.at("Bing"),
                               s.externalReferrers.at("www.links.example.org").details.size(),
                               s.entryNoReferrer.at("/c").count, SortedSessionTypes(s.referrerTypes),
                               s.typeCounters, s.wordSetTexts.size());
    };
    const auto before = facts(manager_.Statistics());

    manager_.ReleaseStatistics();
    EXPECT_EQ(facts(manager_.Statistics()), before);
    EXPECT_EQ(facts(manager_.Statistics()), before); // built once, read twice
}

// True when every key of the map and of its entries' sub-maps comes after the one before.
template <class Map> bool KeysAscend(const Map& map) {
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it != map.begin() && !((it - 1)->first < it->first)) return false;
    return true;
}
bool AllKeysAscend(const RefererStatMap& map) {
    if (!KeysAscend(map)) return false;
    for (const auto& [key, st] : map)
        if (!KeysAscend(st.pages) || !KeysAscend(st.phrases) || !KeysAscend(st.details) ||
            !KeysAscend(st.engineVisits))
            return false;
    return true;
}

// The report builders read the maps in key order without sorting, whatever order the scan
// numbered the texts in; engines of one name share one entry, on one thread and on four.
TEST_F(RefererTallyTest, MapsHoldTheirKeysInByteOrderAndEnginesOfOneNameShareTheirEntries) {
    std::vector<SearchEngineDef> engines(3);
    const char* patterns[] = {"look.example", "finder.example", "seek.example"};
    const char* names[] = {"Look", "Finder", "Look"};
    for (std::size_t i = 0; i < engines.size(); ++i) {
        engines[i].pattern = patterns[i];
        engines[i].name = names[i];
        SplitParticule("q", engines[i]);
    }
    struct Referral {
        const char* referrer;
        const char* page;
        bool external;
    };
    const Referral referrals[] = {{"http://look.example/s?q=zebra+apple", "/z", true},
                                  {"http://seek.example/s?q=apple", "/z", true},
                                  {"http://finder.example/s?q=mango", "/a", true},
                                  {"http://look.example/s?q=apple", "/m", true},
                                  {"http://zeta.example.org/p", "/b", true},
                                  {"http://alpha.example.org/q", "/z", true},
                                  {"http://zeta.example.org/a", "/a", true},
                                  {"-", "/y", false},
                                  {"/inside.html", "/c", false},
                                  {"-", "/b", false}};
    for (const int threads : {1, 4}) {
        RefererManager m{"/p", definitions_, "/data", document_};
        m.SetSearchEngines(engines);
        std::int32_t session = 0;
        for (const Referral& r : referrals) {
            m.SetCurrentPageText(r.page);
            m.AnalyseReferrer(-1, r.referrer, session_, session, true,
                              ReferrerPageHit{1, 100 + session, false}, 0, 1, r.external, false);
            ++session;
        }
        m.CompleteStatistics(threads);
        const RefererStatistics& s = m.Statistics();
        for (const auto member : kTextMaps)
            EXPECT_TRUE(AllKeysAscend(s.*member)) << threads;
        EXPECT_TRUE(KeysAscend(s.entryNoReferrer) && KeysAscend(s.entryInternal) &&
                    KeysAscend(s.wordSetTexts));
        EXPECT_EQ(SortedKeys(s.pages), (std::vector<std::string_view>{"/a", "/b", "/m", "/z"}));

        ASSERT_EQ(s.engineByPage.size(), 2u) << threads;
        const RefererStat& look = s.engineByPage.at("Look");
        EXPECT_EQ(look.visitCount, 3);
        EXPECT_EQ(look.sessions.Numbers(), (std::vector<std::int32_t>{0, 1, 3}));
        EXPECT_EQ(look.pages.at("/z").count, 2);
        EXPECT_EQ(look.pages.at("/z").sessions.Numbers(), (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(look.phrases.at("apple").count, 2);
        EXPECT_EQ(look.phrases.at("zebra apple").count, 1);
        EXPECT_EQ(s.pages.at("/z").engineVisits.at("Look"), 2);
        EXPECT_EQ(s.pages.at("/a").engineVisits.at("Finder"), 1);
        EXPECT_EQ(s.externalReferrers.at("www.zeta.example.org").details.size(), 2u);
        EXPECT_EQ(s.entryNoReferrer.size(), 2u);
        EXPECT_EQ(s.words.at("apple").visitCount, 3);
    }
}

// What a map holds, in its order, folded into one number: keys, counts, sessions, visits and
// sub-entries with their sessions (a map of tens of thousands of entries compares at once).
std::uint64_t Fingerprint(const RefererStatMap& map) {
    std::uint64_t h = 1469598103934665603u;
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
    const auto text = [&mix](std::string_view t) {
        for (const char c : t)
            mix(static_cast<unsigned char>(c));
        mix(0x100);
    };
    for (const auto& [key, st] : map) {
        text(key);
        mix(static_cast<std::uint64_t>(st.visitCount));
        mix(static_cast<std::uint64_t>(st.cookieSessions));
        for (const std::int32_t n : st.sessions)
            mix(static_cast<std::uint32_t>(n));
        for (const RefererVisit& v : st.visits)
            mix((std::uint64_t{static_cast<std::uint32_t>(v.time)} << 32) |
                static_cast<std::uint32_t>(v.session));
        for (const SubStatMap* subs : {&st.pages, &st.phrases, &st.details})
            for (const auto& [sub, stat] : *subs) {
                text(sub);
                mix(static_cast<std::uint64_t>(stat.count));
                for (const std::int32_t n : stat.sessions)
                    mix(static_cast<std::uint32_t>(n));
            }
        for (const auto& [engine, visits] : st.engineVisits) {
            text(engine);
            mix(static_cast<std::uint64_t>(visits));
        }
    }
    return h;
}

// Tens of thousands of phrases are ordered in stretches side by side, merged in pairs (one
// stretch left over at three), and the maps seen from the engines and the sites are grouped
// beside the pages' phrases: the statistics on three and four such stretches are those of one.
TEST_F(RefererTallyTest, StatisticsOfManyPhrasesOrderedInPartsAreThoseOrderedWhole) {
    const auto analyse = [&](RefererManager& m) {
        for (std::int32_t i = 0; i < 36000; ++i) {
            // Distinct one-word phrases met in no order of their texts, sharing their beginning.
            const std::uint32_t scrambled = static_cast<std::uint32_t>(i) * 2654435761u % 1000003u;
            const std::string phrase = "lamp" + std::to_string(scrambled);
            const std::string referrer = i % 17 == 0
                                             ? "http://site" + std::to_string(i % 50) + ".example.org/p"
                                         : i % 2 == 0 ? "http://www.google.com/search?q=" + phrase
                                                      : "http://www.bing.com/search?q=" + phrase;
            m.SetCurrentPageText("/page" + std::to_string(scrambled % 300));
            m.AnalyseReferrer(-1, referrer, session_, i, true, ReferrerPageHit{1, 5000 + i, false}, 0, 1,
                              true, false);
        }
    };
    analyse(manager_);
    manager_.CompleteStatistics(1);
    const RefererStatistics& whole = manager_.Statistics();
    ASSERT_GT(whole.phrases.size(), 32768u);
    ASSERT_FALSE(whole.pages.begin()->second.engineVisits.empty());
    for (const int threads : {4, 8}) {
        RefererManager parts{"/p", definitions_, "/data", document_};
        parts.SetSearchEngines(engines_);
        analyse(parts);
        parts.CompleteStatistics(threads);
        const RefererStatistics& s = parts.Statistics();
        for (const auto member : kTextMaps) {
            EXPECT_TRUE(AllKeysAscend(s.*member)) << threads;
            EXPECT_EQ(Fingerprint(s.*member), Fingerprint(whole.*member)) << threads;
        }
    }
}

// The flat text map: entries in byte order however they come, found by text; a copy keeps its
// own texts.
TEST(ReferrerTextMap, KeepsItsKeysInByteOrderAndACopyOutlivesTheOriginal) {
    const std::vector<std::vector<std::string>> orders = {
        {"b", "a", "c"}, {"c", "b", "a"}, {"a", "b", "c"}, {"ab", "a", "b", ""}, {"a", "a", "b"}};
    for (const auto& order : orders) {
        TextMap<int> map;
        for (const std::string& key : order) {
            std::string text = key; // the map keeps its own copy
            map[text] += 1;
        }
        std::vector<std::string> keys;
        for (const auto& [key, n] : map)
            keys.emplace_back(key);
        std::vector<std::string> expected = order;
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(map.at(order[0]), static_cast<int>(std::count(order.begin(), order.end(), order[0])));
    }
    auto original = std::make_unique<TextMap<int>>();
    original->emplace(std::string("a longer key than the short-string buffer"), 1);
    EXPECT_FALSE(original->try_emplace("a longer key than the short-string buffer", 2).second);
    const TextMap<int> copy = *original;
    original.reset();
    EXPECT_EQ(copy.at("a longer key than the short-string buffer"), 1);
    EXPECT_EQ(copy.count("missing"), 0u);
    EXPECT_THROW((void)copy.at("missing"), std::out_of_range);
    TextMap<int> pruned = copy;
    pruned["b"] = 5;
    EXPECT_EQ(erase_if(pruned, [](const auto& e) { return e.second < 2; }), 1u);
    EXPECT_EQ(SortedKeys(pruned), (std::vector<std::string_view>{"b"}));
}

// An empty map holds no room at all, and every reading and pruning of it works as on a map
// whose entries were all erased; one that is cleared gives its room back and is filled again.
TEST(ReferrerTextMap, AnEmptyMapHoldsNothingAndReadsAsEmpty) {
    TextMap<int> none;
    TextMap<int> erased;
    erased["a"] = 3;
    EXPECT_EQ(erase_if(erased, [](const auto&) { return true; }), 1u);
    erased.shrink_to_fit();
    for (TextMap<int>* map : {&none, &erased}) {
        EXPECT_TRUE(map->empty());
        EXPECT_EQ(map->size(), 0u);
        EXPECT_EQ(map->begin(), map->end());
        EXPECT_EQ(map->find("a"), map->end());
        EXPECT_EQ(map->count("a"), 0u);
        EXPECT_THROW((void)map->at("a"), std::out_of_range);
        EXPECT_EQ(erase_if(*map, [](const auto&) { return true; }), 0u);
        EXPECT_TRUE(SortedKeys(*map).empty());
        const TextMap<int> copy = *map;
        EXPECT_TRUE(copy.empty());
        EXPECT_TRUE(copy == none);
    }
    none.reserve(0);
    EXPECT_TRUE(none == erased);
    none.AppendKept("kept", 7);
    EXPECT_FALSE(none == erased);
    none.clear();
    EXPECT_EQ(none.begin(), none.end());
    none["b"] = 1;
    none["a"] = 2;
    EXPECT_EQ(SortedKeys(none), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(none.begin()->second, 2);
}

} // namespace
} // namespace quarn
