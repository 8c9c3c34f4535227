// The referrer analysis: engine attribution, phrases, words and word sets, the statistics the
// referrer reports read, the report wiring and the end of the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScriptedMessages.h"
#include "config/ConfSchema.h"
#include "config/SearchEngines.h"
#include "util/SiteContext.h"
#include "visitors/RefererManager.h"
#include "visitors/SearchEngineMatcher.h"
#include "visitors/ShortReferrer.h"

namespace quarn {
namespace {

std::vector<SearchEngineDef> BuiltinEngines() {
    std::vector<SearchEngineDef> engines;
    for (const BuiltinSearchEngine& b : BuiltinSearchEngines()) {
        SearchEngineDef e;
        e.pattern = b.pattern;
        e.name = b.name;
        e.language = b.language;
        SplitParticule(b.particule, e);
        engines.push_back(e);
    }
    return engines;
}

class FakeSession final : public ReferrerSession {
  public:
    explicit FakeSession(bool cookie = false) : cookie_(cookie) {}
    bool AcceptsCookies() const override { return cookie_; }
    // The texts are the call's: the session keeps copies.
    struct Kept {
        std::string phrase, referrer, engineName;
        std::int32_t paid, pageIndex, engineIndex;
    };
    void AddSearchReferral(const EngineReferral& r) override {
        referrals.push_back({std::string(r.phrase), std::string(r.referrer), std::string(r.engineName),
                             r.paid, r.pageIndex, r.engineIndex});
    }
    std::vector<Kept> referrals;

  private:
    bool cookie_;
};

class FakeEngine final : public ReferrerReportEngine {
  public:
    void SetClickPathStore(const std::filesystem::path& p) override { log.push_back("clp:" + p.string()); }
    void SetOutputFolder(const std::filesystem::path& f) override { log.push_back("out:" + f.string()); }
    void SetEntryTable(EntryPage*) override { log.push_back("entry"); }
    void SetSessionReferrerTypes(const ReferrerTypeMap* t) override {
        types = t;
        log.push_back("types");
    }
    void SetReportTasks(const std::vector<ReportTask>& t) override {
        tasks = t;
        log.push_back("tasks");
    }
    void SetSourceTable(SearchEngineDef* e, int n) override {
        engines = e;
        engineCount = n;
        log.push_back("engines");
    }
    void SetScanContext(const TextMap<std::string>* c) override {
        context = c;
        log.push_back("context");
    }
    void SetAuthUsersManager(AuthUsersManager*) override { log.push_back("users"); }
    int ComputeThreads() const override { return threads; }
    void GenerateReports(JobHost*) override {
        log.push_back("generate");
        if (onGenerate) onGenerate(*this);
        if (throwText) throw throwText;
        if (throwError) throw std::runtime_error("aaaa");
    }

    std::vector<std::string> log;
    const ReferrerTypeMap* types = nullptr;
    std::vector<ReportTask> tasks;
    SearchEngineDef* engines = nullptr;
    int engineCount = 0;
    const TextMap<std::string>* context = nullptr;
    const char* throwText = nullptr;
    bool throwError = false;
    int threads = 1;
    std::function<void(const FakeEngine&)> onGenerate;
};

class FakeDocument final : public RefererDocument {
  public:
    std::int32_t WordSetMinimum() const override { return minimum; }
    std::filesystem::path RunStorePath() const override { return "/p/store.db"; }
    std::unique_ptr<ReferrerReportEngine>
    MakeReferrerReportEngine(std::string_view caption, const std::filesystem::path& path) override {
        this->caption = caption;
        storePath = path;
        if (!giveEngine) return nullptr;
        auto e = std::make_unique<FakeEngine>();
        e->threads = engineThreads;
        engine = e.get();
        return e;
    }
    std::int32_t minimum = 0;
    int engineThreads = 1;
    bool giveEngine = true;
    std::string caption;
    std::filesystem::path storePath;
    FakeEngine* engine = nullptr;
};

// A manager on the built-in engines with the Unicode switch as asked; restores the switch.
class RefererManagerTest : public ::testing::Test {
  protected:
    void SetUp() override { savedUnicode_ = CurrentSite().unicodeCharset; }
    void TearDown() override { CurrentSite().unicodeCharset = savedUnicode_; }

    RefererManager& Manager() {
        if (!manager_) {
            manager_ = std::make_unique<RefererManager>("/p", definitions_, "/data", document_);
            manager_->SetClickPathStorePath("/p/storeclp.db");
            manager_->SetSearchEngines(engines_);
        }
        return *manager_;
    }
    // One counted page's referrer of session `session`.
    void Analyse(std::string_view referrer, FakeSession& s, std::int32_t session, bool first,
                 std::string_view page, bool external = true, std::int32_t time = 1000, bool paid = false,
                 std::int32_t index = 0) {
        Manager().SetCurrentPageText(page);
        Manager().SetVisitorNumber(7);
        Manager().AnalyseReferrer(-1, referrer, s, session, first, ReferrerPageHit{7, time, paid}, index, 1,
                                  external, false);
    }
    int EngineIndex(std::string_view name) const {
        for (std::size_t i = 0; i < engines_.size(); ++i)
            if (engines_[i].name == name) return static_cast<int>(i);
        return -1;
    }
    const RefererStatistics& Stats() { return Manager().Statistics(); }

    std::vector<SearchEngineDef> engines_ = BuiltinEngines();
    ReportDefinitionMap definitions_;
    FakeDocument document_;
    std::unique_ptr<RefererManager> manager_;
    bool savedUnicode_ = false;
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
template <class Map> std::vector<std::string> Keys(const Map& m) {
    std::vector<std::string> keys;
    for (const auto& e : m)
        keys.emplace_back(e.first);
    return Sorted(keys);
}

struct ReferrerCase {
    const char* what;
    const char* referrer;
    bool external;
    bool unicode;
    bool paid;
    const char* engine; // "" none
    const char* phrase; // "" none
    std::vector<std::string> words;
    std::vector<std::string> wordSets;
    std::int32_t type;
    const char* keyText;
    const char* hostText;
};

const std::vector<ReferrerCase>& ReferrerCases() {
    static const std::vector<ReferrerCase> cases = {
        {"web search",
         "http://www.google.com/search?hl=en&q=Red+Shoes&btnG=Go",
         true,
         false,
         false,
         "Google",
         "red shoes",
         {"red", "shoes"},
         {"red", "red shoes", "shoes"},
         kReferrerSearchEngine,
         "red shoes",
         "www.google.com"},
        {"image search comes before the general engine",
         "http://images.google.de/images?q=blue%20lamp",
         true,
         false,
         false,
         "Google Images",
         "blue lamp",
         {"blue", "lamp"},
         {"blue", "blue lamp", "lamp"},
         kReferrerSearchEngine,
         "blue lamp",
         "images.google.de"},
        {"image search with the engine name in the path",
         "https://www.bing.com/images/search?q=cat&form=HDRSC2",
         true,
         false,
         false,
         "Bing Images",
         "cat",
         {"cat"},
         {"cat"},
         kReferrerSearchEngine,
         "cat",
         "www.bing.com"},
        {"paid click",
         "http://www.google.com/aclk?sa=L&ai=Cx1&q=cheap+flights&adurl=http://shop.example/",
         true,
         false,
         true,
         "Google",
         "cheap flights",
         {"cheap", "flights"},
         {"cheap", "cheap flights", "flights"},
         kReferrerSearchEngine,
         "cheap flights",
         "www.google.com"},
        {"UTF-8 phrase folded to Latin-1",
         "http://www.google.fr/search?q=caf%C3%A9+cr%C3%A8me",
         true,
         false,
         false,
         "Google France",
         "caf\xE9 cr\xE8me",
         {"caf\xE9", "cr\xE8me"},
         {"caf\xE9", "caf\xE9 cr\xE8me", "cr\xE8me"},
         kReferrerSearchEngine,
         "caf\xE9 cr\xE8me",
         "www.google.fr"},
        {"Arabic UTF-8 phrase in a Unicode project stays escaped",
         "http://www.google.com/search?q=%D8%A8%D8%B3%D9%85+Test",
         true,
         true,
         false,
         "Google",
         "%D8%A8%D8%B3%D9%85 test",
         {"%D8%A8%D8%B3%D9%85", "test"},
         {"%D8%A8%D8%B3%D9%85", "%D8%A8%D8%B3%D9%85 test", "test"},
         kReferrerSearchEngine,
         "%D8%A8%D8%B3%D9%85 test",
         "www.google.com"},
        {"Arabic UTF-8 phrase in an 8-bit project gives its bytes",
         "http://www.google.com/search?q=%D8%A8%D8%B3",
         true,
         false,
         false,
         "Google",
         "\xD8\xA8\xD8\xB3",
         {"\xD8\xA8\xD8\xB3"},
         {"\xD8\xA8\xD8\xB3"},
         kReferrerSearchEngine,
         "\xD8\xA8\xD8\xB3",
         "www.google.com"},
        {"windows-1256 phrase",
         "http://www.bing.com/search?q=%C8%D3%E3&setlang=ar",
         true,
         true,
         false,
         "Bing",
         "\xC8\xD3\xE3",
         {"\xC8\xD3\xE3"},
         {"\xC8\xD3\xE3"},
         kReferrerSearchEngine,
         "\xC8\xD3\xE3",
         "www.bing.com"},
        {"repeated and common words count once",
         "http://www.google.com/search?q=the+red+red++shoes",
         true,
         false,
         false,
         "Google",
         "the red red shoes",
         {"red", "shoes"},
         {"red", "red red", "red red shoes", "red shoes", "shoes", "the", "the red", "the red red"},
         kReferrerSearchEngine,
         "the red red shoes",
         "www.google.com"},
        {"control codes become blanks",
         "http://www.google.com/search?q=%0Ablue%09Lamp%0D",
         true,
         false,
         false,
         "Google",
         "blue lamp",
         {"blue", "lamp"},
         {"blue", "blue lamp", "lamp"},
         kReferrerSearchEngine,
         "blue lamp",
         "www.google.com"},
        {"second key of the engine",
         "http://www.baidu.com/s?wd=&word=lamp",
         true,
         false,
         false,
         "Baidu",
         "lamp",
         {"lamp"},
         {"lamp"},
         kReferrerSearchEngine,
         "lamp",
         "www.baidu.com"},
        {"key only at the start of a parameter",
         "http://www.google.com/search?faq=x&aq=y",
         true,
         false,
         false,
         "Google",
         "",
         {},
         {},
         kReferrerSearchEngine,
         "www.google.com",
         "www.google.com"},
        {"engine without a query",
         "https://duckduckgo.com/",
         true,
         false,
         false,
         "DuckDuckGo",
         "",
         {},
         {},
         kReferrerSearchEngine,
         "https://duckduckgo.com",
         "duckduckgo.com"},
        {"engine text only in the query is an external site",
         "http://www.example.com/out?to=www.google.com/search",
         true,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerExternal,
         "www.example.com",
         ""},
        {"engine text only in the path is an external site",
         "http://blog.example.com/leaving-google.html?q=x",
         true,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerExternal,
         "www.blog.example.com",
         ""},
        {"external site with www",
         "http://www.example.com/links.html",
         true,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerExternal,
         "www.example.com",
         ""},
        {"external site without www",
         "http://example.com/a?b=1",
         true,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerExternal,
         "www.example.com",
         ""},
        {"external site over https",
         "https://news.example.org/item/4",
         true,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerExternal,
         "https://news.example.org",
         ""},
        {"internal referrer",
         "/catalogue/index.html",
         false,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerInternal,
         "",
         ""},
        {"internal referrer holding an engine text",
         "/search?q=google.com",
         false,
         false,
         false,
         "",
         "",
         {},
         {},
         kReferrerInternal,
         "",
         ""},
        {"no referrer", "-", false, false, false, "", "", {}, {}, kReferrerNone, "", ""},
        {"empty referrer", "", true, false, false, "", "", {}, {}, kReferrerNone, "", ""},
    };
    return cases;
}

TEST_F(RefererManagerTest, EachReferrerGivesItsEngineWordsAndKeyText) {
    for (const ReferrerCase& c : ReferrerCases()) {
        SCOPED_TRACE(c.what);
        CurrentSite().unicodeCharset = c.unicode;
        manager_.reset();
        FakeSession session(true);
        Analyse(c.referrer, session, 4, true, "/landing.html", c.external, 1000, c.paid, 2);
        Manager().CompleteStatistics();

        const bool isEngine = *c.engine != '\0';
        EXPECT_EQ(Manager().AttributedToEngine(), isEngine);
        if (isEngine) {
            EXPECT_EQ(Manager().LastEngine(), EngineIndex(c.engine));
        }
        EXPECT_EQ(Manager().CurrentKeyText(), c.keyText);
        EXPECT_EQ(Manager().EngineHostText(), c.hostText);
        EXPECT_EQ(Keys(Stats().phrases),
                  *c.phrase ? std::vector<std::string>{c.phrase} : std::vector<std::string>{});
        EXPECT_EQ(Keys(Stats().words), Sorted(c.words));
        EXPECT_EQ(Keys(Stats().wordSets), Sorted(c.wordSets));
        EXPECT_EQ(Keys(Stats().wordSetTexts), Sorted(c.wordSets));
        for (const auto& [key, stat] : Stats().words)
            EXPECT_EQ(stat.visitCount, 1) << key;
        for (const auto& [key, stat] : Stats().wordSets)
            EXPECT_EQ(stat.visitCount, 1) << key;
        EXPECT_EQ(Stats().referrerTypes.at(4), c.type);
        EXPECT_EQ(Stats().typeCounters[c.type], 1);

        if (*c.phrase) {
            ASSERT_EQ(session.referrals.size(), 1u);
            const FakeSession::Kept& r = session.referrals[0];
            std::string plus = c.phrase;
            std::replace(plus.begin(), plus.end(), ' ', '+');
            EXPECT_EQ(r.phrase, plus);
            EXPECT_EQ(r.referrer, c.referrer);
            EXPECT_EQ(r.engineName, c.engine);
            EXPECT_EQ(r.paid, c.paid ? 1 : 0);
            EXPECT_EQ(r.pageIndex, 2);
            EXPECT_EQ(r.engineIndex, EngineIndex(c.engine));
        } else {
            EXPECT_TRUE(session.referrals.empty());
        }

        // Where the visit lands: engine pages with their counts, external sites, entry maps.
        const bool outside = c.type == kReferrerSearchEngine || c.type == kReferrerExternal;
        EXPECT_EQ(Stats().pages.count("/landing.html"), outside ? 1u : 0u);
        if (isEngine) {
            const RefererStat& page = Stats().pages.at("/landing.html");
            EXPECT_EQ(page.entryCounter, 1);
            EXPECT_EQ(page.engineVisits.at(c.engine), 1);
            const RefererStat& engine = Stats().engineByPage.at(c.engine);
            EXPECT_EQ(engine.visitCount, 1);
            EXPECT_EQ(engine.pages.at("/landing.html").count, 1);
            EXPECT_EQ(engine.phrases.size(), *c.phrase ? 1u : 0u);
        }
        EXPECT_EQ(Keys(Stats().externalReferrers), c.type == kReferrerExternal
                                                       ? std::vector<std::string>{c.keyText}
                                                       : std::vector<std::string>{});
        EXPECT_EQ(Stats().entryInternal.size(), c.type == kReferrerInternal ? 1u : 0u);
        EXPECT_EQ(Stats().entryNoReferrer.size(), c.type == kReferrerNone ? 1u : 0u);

        Manager().FlushEngineStatistics();
        for (const SearchEngineDef& e : engines_) {
            const bool hit = e.name == c.engine;
            EXPECT_EQ(e.counter, hit ? 1 : 0) << e.name;
            EXPECT_EQ(e.ids.Numbers(), hit ? std::vector<std::int32_t>{4} : std::vector<std::int32_t>{})
                << e.name;
            if (hit) {
                EXPECT_EQ(e.texts, (std::map<std::string, std::int32_t>{{c.hostText, 1}}));
            }
        }
        for (SearchEngineDef& e : engines_)
            e.ResetScanData();
    }
}

// A referrer of the engine's kind for every key of every built-in engine.
TEST_F(RefererManagerTest, EveryBuiltinEngineIsFoundWithEachOfItsKeys) {
    for (std::size_t i = 0; i < engines_.size(); ++i) {
        const SearchEngineDef& e = engines_[i];
        std::string base = e.pattern;
        if (base.back() == '.') base += "com";
        const std::string site = "https://" + (base.find('/') == std::string::npos ? base + "/search" : base);
        for (const std::string* key : {&e.param1, &e.param2, &e.param3, &e.param4}) {
            if (key->empty()) continue;
            const std::string referrer = site + "?ie=utf-8&" + *key + "=Blue+Shoes&sp=1";
            SCOPED_TRACE(referrer);
            ASSERT_EQ(SplitReferrer(referrer).queryBegin, site.size() + 1);
            FakeSession session;
            Analyse(referrer, session, 0, false, "/p.html");
            EXPECT_EQ(Manager().LastEngine(), static_cast<int>(i)) << e.name;
            EXPECT_EQ(Manager().CurrentKeyText(), "blue shoes");
            ASSERT_EQ(session.referrals.size(), 1u);
            EXPECT_EQ(session.referrals[0].engineName, e.name);
        }
    }
}

TEST(SearchEngineMatcher, FirstEngineInListOrderWinsAndOnlyEnabledPatternsCount) {
    std::vector<SearchEngineDef> engines(4);
    engines[0].pattern = "search.example.";
    engines[1].pattern = "example.";
    engines[2].pattern = "";  // never matches
    engines[3].pattern = "x"; // a one-byte pattern
    SearchEngineMatcher m;
    m.Build(engines.data(), 4);
    EXPECT_EQ(m.Match("http://search.example.net/?q=a"), 0); // both occur: the first listed
    EXPECT_EQ(m.Match("http://www.example.org/"), 1);
    EXPECT_EQ(m.Match("http://host.ex/"), 3);     // "x" within the host
    EXPECT_EQ(m.Match("http://host.ab/x?y"), -1); // "x" only in the path
    engines[0].enabled = false;
    m.Build(engines.data(), 4);
    EXPECT_EQ(m.Match("http://search.example.net/?q=a"), 1);
    m.Build(nullptr, 0);
    EXPECT_EQ(m.Match("http://www.example.org/"), -1);
}

TEST(ShortReferrer, HostFormsAsTheShortReferrerDictionaryKnowsThem) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    };
    const Case cases[] = {
        {"http://www.example.com/a/b?c", true, "www.example.com"},
        {"http://example.com", true, "www.example.com"},
        {"https://example.com/x", true, "https://example.com"},
        {"http://ww/x", true, "www.ww"},
        {"example.com/path", true, "www.example.com"},
        {"http://", false, ""},
        {"-", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(ShortReferrer(c.in, out), c.ok) << c.in;
        EXPECT_EQ(out, c.ok ? c.out : "unchanged") << c.in;
    }
}

// Three sessions: the statistics the referrer reports read.
TEST_F(RefererManagerTest, StatisticsOfAScanCountVisitsSessionsCookiesAndEntries) {
    FakeSession s0(true), s1(false), s2(true);
    const char* google = "http://www.google.com/search?q=red+shoes";
    Analyse(google, s0, 0, true, "/shoes.html", true, 100);
    Analyse("/shoes.html", s0, 0, false, "/cart.html", false, 110);
    Analyse(google, s0, 0, false, "/shoes.html", true, 120, false, 2);
    Analyse("http://uk.search.yahoo.com/search?p=red+hat", s1, 1, true, "/hats.html", true, 200);
    Analyse("http://example.com/links", s2, 2, true, "/shoes.html", true, 300);
    Analyse("http://www.example.com/other", s2, 2, false, "/hats.html", true, 310);
    FakeSession s3(false);
    Analyse("-", s3, 3, true, "/", false, 400);
    Analyse("/", s3, 3, false, "/shoes.html", false, 410);
    Manager().CompleteStatistics();

    const RefererStat& phrase = Stats().phrases.at("red shoes");
    EXPECT_EQ(phrase.visitCount, 2);
    EXPECT_EQ(phrase.sessions.Numbers(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(phrase.cookieSessions, 1);
    EXPECT_EQ(phrase.visits, (std::vector<RefererVisit>{{100, 0}, {120, 0}}));

    const RefererStat& red = Stats().words.at("red");
    EXPECT_EQ(red.visitCount, 3);
    EXPECT_EQ(red.sessions.Numbers(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(red.cookieSessions, 1);
    EXPECT_EQ(red.visits, (std::vector<RefererVisit>{{100, 0}, {120, 0}, {200, 1}}));
    EXPECT_EQ(Stats().wordSets.at("red").pages.at("/hats.html").count, 1);
    EXPECT_EQ(Stats().wordSets.at("red").pages.at("/shoes.html").count, 2);
    EXPECT_EQ(Stats().wordSets.at("red shoes").sessions.Numbers(), (std::vector<std::int32_t>{0}));

    const RefererStat& shoes = Stats().pages.at("/shoes.html");
    EXPECT_EQ(shoes.visitCount, 3); // twice from the engine, once from the external site
    EXPECT_EQ(shoes.entryCounter, 2);
    EXPECT_EQ(shoes.engineVisits.at("Google"), 2);
    EXPECT_EQ(shoes.phrases.at("red shoes").count, 2);
    EXPECT_EQ(shoes.sessions.Numbers(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(shoes.cookieSessions, 2);
    EXPECT_EQ(Stats().pages.count("/cart.html"), 0u); // reached from inside only

    EXPECT_EQ(Stats().pageByWordSet.at("/shoes.html").phrases.at("red shoes").count, 2);
    EXPECT_EQ(Stats().pageByWordSet.at("/shoes.html").visitCount, 2);
    EXPECT_EQ(Stats().pageByWordSet.at("/hats.html").phrases.at("hat").sessions.Numbers(),
              (std::vector<std::int32_t>{1}));
    EXPECT_EQ(Stats().engineByPage.at("Yahoo UK").phrases.at("red hat").count, 1);

    const RefererStat& site = Stats().externalReferrers.at("www.example.com");
    EXPECT_EQ(site.visitCount, 2);
    EXPECT_EQ(site.pages.at("/shoes.html").count, 1);
    EXPECT_EQ(site.pages.at("/hats.html").count, 1);
    EXPECT_EQ(Keys(site.details),
              (std::vector<std::string>{"http://example.com/links", "http://www.example.com/other"}));

    EXPECT_EQ(Stats().entryNoReferrer.at("/").count, 1);
    EXPECT_TRUE(Stats().entryInternal.empty()); // the internal referrer was not on a first page
    EXPECT_EQ(SortedSessionTypes(Stats().referrerTypes),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, kReferrerSearchEngine},
                                                                  {1, kReferrerSearchEngine},
                                                                  {2, kReferrerExternal},
                                                                  {3, kReferrerNone}}));
    EXPECT_EQ(Stats().typeCounters, (ReferrerTypeCounters{2, 1, 0, 1}));

    ASSERT_TRUE(Manager().FinishScan());
    const SearchEngineDef& g = engines_[EngineIndex("Google")];
    EXPECT_EQ(g.counter, 2);
    EXPECT_EQ(g.ids.Numbers(), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(g.texts.at("www.google.com"), 2);
    // Already handed over: a second flush adds nothing.
    Manager().FlushEngineStatistics();
    EXPECT_EQ(g.counter, 2);
}

TEST_F(RefererManagerTest, SessionSetsStayAscendingWhenSessionsComeOutOfOrder) {
    FakeSession a(true), b(true);
    for (std::int32_t s : {5, 2, 9, 2, 5})
        Analyse("http://www.google.com/search?q=lamp", s == 2 ? b : a, s, false, "/l.html");
    Manager().CompleteStatistics();
    const RefererStat& lamp = Stats().phrases.at("lamp");
    EXPECT_EQ(lamp.visitCount, 5);
    EXPECT_EQ(lamp.sessions.Numbers(), (std::vector<std::int32_t>{2, 5, 9}));
    // Visits of the same second are all kept, one per counted page.
    EXPECT_EQ(lamp.visits.size(), 5u);
    EXPECT_EQ(lamp.cookieSessions, 3);
}

TEST_F(RefererManagerTest, WordSetsBelowTheMinimumAreDroppedAtTheEndOfTheScan) {
    document_.minimum = 2;
    FakeSession s;
    Analyse("http://www.google.com/search?q=red+shoes", s, 0, true, "/a");
    Analyse("http://www.google.com/search?q=red+hat", s, 1, true, "/a");
    ASSERT_TRUE(Manager().FinishScan());
    EXPECT_EQ(Keys(Stats().wordSets), (std::vector<std::string>{"red"}));
    // The display texts stay for every word set a grouped report may show.
    EXPECT_EQ(Stats().wordSetTexts.size(), 5u);
}

TEST_F(RefererManagerTest, SearchReferralsAreKeptOnlyWhenAsked) {
    Manager().SetKeepSearchReferrals(false);
    FakeSession s;
    Analyse("http://www.google.com/search?q=lamp", s, 0, true, "/a");
    EXPECT_TRUE(s.referrals.empty());
    EXPECT_EQ(Stats().phrases.at("lamp").visitCount, 1);
}

TEST_F(RefererManagerTest, TasksGetTheSourcesOfTheirKindAndColumns) {
    using RS = RefererStatistics;
    struct Case {
        std::int32_t kind;
        std::vector<std::int32_t> codes;
        RefererStatMap RS::*source1; // null: none
        RefererStatMap RS::*source2;
    };
    const Case cases[] = {
        {0, {1, 0, -1}, nullptr, nullptr},
        {1, {2, 0, -1}, &RS::pages, nullptr},
        {2, {3, 0, -1}, &RS::wordSets, nullptr},
        {2, {66, 0, -1}, &RS::phrases, nullptr},
        {2, {67, 0, -1}, &RS::words, nullptr},
        {2, {4, 0, -1}, &RS::externalReferrers, nullptr},
        {2, {8, 0, -1}, nullptr, nullptr},
        {4, {8, 69, -1}, &RS::pages, &RS::externalReferrers},
        {5, {1, 2, 0, 74, -1}, &RS::engineByPage, nullptr},
        {5, {1, 10, 0, -1}, &RS::engineByPage, nullptr},
        {5, {1, 66, 0, -1}, &RS::engineByPage, nullptr},
        {5, {2, 66, 0, -1}, &RS::pages, nullptr},
        {5, {4, 5, 0, -1}, &RS::externalReferrers, nullptr},
        {5, {4, 2, 0, -1}, &RS::externalReferrers, nullptr},
        {5, {10, 3, 0, -1}, &RS::pageByWordSet, nullptr},
        {5, {3, 2, 0, -1}, &RS::wordSets, nullptr},
        {5, {74, 3, 10, -1}, &RS::wordSets, nullptr}, // the pair is taken one column later
        {5, {3, 66, -1}, nullptr, nullptr},
        {6, {2, 91, 92, -1}, &RS::engineByPage, &RS::pages},
        {7, {4, 0, -1}, nullptr, nullptr},
        {9, {2, 0, -1}, nullptr, nullptr},
    };
    std::vector<ReportTask> tasks;
    for (const Case& c : cases) {
        ReportTask t;
        t.reportId = static_cast<std::int32_t>(tasks.size()) + 1;
        t.kind = c.kind;
        t.fieldCodes = c.codes;
        tasks.push_back(t);
    }
    ReportTask types;
    types.kind = 3;
    types.fieldCodes = {6, 81, -1};
    tasks.push_back(types);

    ASSERT_TRUE(Manager().SetupReferrerReports(tasks, "Reports on Referers"));
    const RefererStatistics& stats = Manager().Statistics();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "kind " << cases[i].kind << " row " << i);
        EXPECT_EQ(tasks[i].source1, cases[i].source1 ? &(stats.*cases[i].source1) : nullptr);
        EXPECT_EQ(tasks[i].source2, cases[i].source2 ? &(stats.*cases[i].source2) : nullptr);
        const bool entryKind = cases[i].kind == 4;
        EXPECT_EQ(tasks[i].source3EntryNoReferrer, entryKind ? &stats.entryNoReferrer : nullptr);
        EXPECT_EQ(tasks[i].source3EntryInternal, entryKind ? &stats.entryInternal : nullptr);
        EXPECT_EQ(tasks[i].source3Counters, nullptr);
    }
    EXPECT_EQ(tasks.back().source3Counters, &stats.typeCounters);

    FakeEngine& engine = *document_.engine;
    EXPECT_EQ(document_.caption, "Reports on Referers");
    EXPECT_EQ(document_.storePath, "/p/store.db");
    EXPECT_EQ(engine.log, (std::vector<std::string>{"clp:/p/storeclp.db", "out:/p", "entry", "types", "tasks",
                                                    "engines"}));
    EXPECT_EQ(engine.types, &stats.referrerTypes);
    ASSERT_EQ(engine.tasks.size(), tasks.size());
    EXPECT_EQ(engine.tasks[1].source1, &stats.pages);
    EXPECT_EQ(engine.engines, engines_.data());
    EXPECT_EQ(engine.engineCount, static_cast<int>(engines_.size()));

    engine.log.clear();
    ASSERT_TRUE(Manager().FinishScan());
    EXPECT_EQ(engine.log, (std::vector<std::string>{"context", "users", "generate"}));
    EXPECT_EQ(engine.context, &stats.wordSetTexts);
}

TEST_F(RefererManagerTest, WithoutAReportEngineTheScanStillEnds) {
    document_.giveEngine = false;
    std::vector<ReportTask> tasks(1);
    tasks[0].kind = 1;
    EXPECT_FALSE(Manager().SetupReferrerReports(tasks, "Reports on Referers"));
    EXPECT_EQ(tasks[0].source1, &Stats().pages);
    FakeSession s;
    Analyse("http://www.google.com/search?q=lamp", s, 0, true, "/a");
    EXPECT_TRUE(Manager().FinishScan());
    EXPECT_EQ(engines_[EngineIndex("Google")].counter, 1);
}

// A failing report engine would end the worker thread; the scan gets false and a message.
TEST_F(RefererManagerTest, AFailingReportEngineIsReportedNotThrown) {
    for (bool asText : {true, false}) {
        test::ScriptedMessages messages;
        manager_.reset();
        std::vector<ReportTask> tasks;
        ASSERT_TRUE(Manager().SetupReferrerReports(tasks, "Reports on Referers"));
        if (asText)
            document_.engine->throwText = "bizarre";
        else
            document_.engine->throwError = true;
        EXPECT_FALSE(Manager().FinishScan());
        EXPECT_TRUE(messages.Saw(asText ? "bizarre" : "aaaa"));
    }
}

TEST_F(RefererManagerTest, MalformedReferrersNeverBreakTheAnalysis) {
    const std::string longQuery =
        "http://www.google.com/search?q=" + std::string(20000, 'a') + "+" + std::string(3000, '%');
    std::string manyWords = "http://www.google.com/search?q=";
    for (int i = 0; i < 3000; ++i)
        manyWords += "w" + std::to_string(i % 50) + "+";
    const std::string inputs[] = {"http://",
                                  "https://?",
                                  "//",
                                  "?",
                                  "#",
                                  "http://google./",
                                  "http://www.google.com?q",
                                  "http://www.google.com/?q=%",
                                  "http://www.google.com/?q=%zz%C3",
                                  "http://www.google.com/?q=%00a",
                                  "http://www.google.com/?q=+++",
                                  "http://www.google.com/?&&q=&q=x",
                                  std::string("http://\0google.\0/?q=\0", 20),
                                  longQuery,
                                  manyWords};
    for (bool unicode : {false, true}) {
        CurrentSite().unicodeCharset = unicode;
        for (const std::string& in : inputs) {
            FakeSession s;
            Analyse(in, s, 0, true, "/a");
            for (const auto& [phrase, stat] : Stats().phrases)
                EXPECT_FALSE(phrase.empty());
        }
    }
    EXPECT_EQ(Stats().phrases.count("x"), 1u);
    EXPECT_EQ(Stats().phrases.count("%00a"), 1u); // an escaped NUL stays as its three characters
}

// A map's entries as text, with the parts of each entry in parts: 1 pages, 2 phrases, 4 details,
// 8 engine visits.
// Tasks of the given kinds and column codes.
std::vector<ReportTask> TasksOf(const std::vector<std::pair<int, std::vector<std::int32_t>>>& list) {
    std::vector<ReportTask> tasks;
    for (const auto& [kind, codes] : list) {
        ReportTask t;
        t.kind = kind;
        t.fieldCodes = codes;
        tasks.push_back(t);
    }
    return tasks;
}

std::string MapText(const RefererStatMap& map, int parts) {
    std::string t;
    for (const auto& [key, st] : map) {
        t += std::string(key) + "=" + std::to_string(st.visitCount) + "/" +
             std::to_string(st.cookieSessions) + "/" + std::to_string(st.entryCounter) + ":";
        for (std::int32_t n : st.sessions)
            t += std::to_string(n) + ",";
        for (const RefererVisit& v : st.visits)
            t += std::to_string(v.time) + "@" + std::to_string(v.session) + ",";
        const SubStatMap* subMaps[] = {&st.pages, &st.phrases, &st.details};
        for (int i = 0; i < 3; ++i) {
            if (!(parts & (1 << i))) continue;
            for (const auto& [sub, stat] : *subMaps[i]) {
                t += "|" + std::string(sub) + "=" + std::to_string(stat.count) + "x";
                for (std::int32_t n : stat.sessions)
                    t += std::to_string(n) + ",";
            }
        }
        if (parts & 8)
            for (const auto& [engine, visits] : st.engineVisits)
                t += "|" + std::string(engine) + "#" + std::to_string(visits);
        t += "\n";
    }
    return t;
}

// The scan's end builds only what the run's reports read; what they read is what a full build
// gives, and Statistics() completes the rest afterwards.
TEST_F(RefererManagerTest, TheReportsReadWhatAFullBuildGivesAndTheRestIsCompletedWhenAsked) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::vector<std::int32_t>>> tasks; // kind, codes
        std::size_t mapsRead;
    };
    const Case cases[] = {
        {"words", {{2, {67, 0, -1}}}, 1},
        {"word sets", {{2, {3, 0, -1}}}, 1},
        {"phrases", {{2, {66, 0, -1}}}, 1},
        {"pages and phrases", {{5, {2, 66, -1}}}, 1},
        {"pages by word set", {{5, {10, 3, 0, -1}}}, 1},
        {"word sets and pages", {{5, {3, 2, 0, -1}}}, 1},
        {"pages by engine", {{6, {2, 91, 92, -1}}}, 2},
        {"none", {{3, {6, 81, -1}}}, 0},
        {"all",
         {{2, {67, 0, -1}},
          {2, {3, 0, -1}},
          {5, {2, 66, -1}},
          {5, {10, 3, 0, -1}},
          {5, {3, 2, 0, -1}},
          {6, {2, 91, 92, -1}},
          {1, {2, 0, -1}},
          {4, {8, 69, -1}}},
         10},
    };
    const auto analyse = [](RefererManager& m) {
        FakeSession s(true);
        const char* referrers[] = {"http://www.google.com/search?q=red+lamp+shade",
                                   "http://www.bing.com/search?q=lamp",
                                   "http://links.example.org/x",
                                   "http://www.google.com/search?q=blue+lamp",
                                   "http://www.google.com/search?q=red",
                                   "-"};
        for (std::int32_t i = 0; i < 40; ++i) {
            m.SetCurrentPageText(i % 3 ? "/a" : (i % 2 ? "/c" : "/b"));
            m.AnalyseReferrer(-1, referrers[i % 6], s, i / 2, i % 2 == 0,
                              ReferrerPageHit{1, 1000 + i % 7, false}, 0, 1, i % 6 != 5, false);
        }
    };
    using RS = RefererStatistics;
    const RefererStatMap RS::*kMaps[] = {&RS::phrases,          &RS::pages,         &RS::words,
                                         &RS::wordSets,         &RS::pageByWordSet, &RS::engineByPage,
                                         &RS::externalReferrers};
    FakeDocument plain;
    plain.giveEngine = false;
    RefererManager full{"/p", definitions_, "/data", plain};
    full.SetSearchEngines(engines_);
    analyse(full);
    ASSERT_TRUE(full.FinishScan());
    const RefererStatistics& expected = full.Statistics();
    ASSERT_FALSE(expected.pageByWordSet.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDocument document;
        RefererManager m{"/p", definitions_, "/data", document};
        m.SetSearchEngines(engines_);
        std::vector<ReportTask> tasks = TasksOf(c.tasks);
        ASSERT_TRUE(m.SetupReferrerReports(tasks, "t"));
        analyse(m);
        const RefererStatistics& now = m.Statistics(); // where the maps live
        std::size_t read = 0;
        document.engine->onGenerate = [&](const FakeEngine& engine) {
            for (const ReportTask& t : engine.tasks)
                for (const RefererStatMap* source : {t.source1, t.source2}) {
                    if (!source) continue;
                    // What each kind of report reads of its entries beside the entries themselves.
                    const int parts = t.kind == 5 ? 7 : t.kind == 6 ? 8 : t.kind == 4 ? 1 : 0;
                    for (const auto member : kMaps)
                        if (source == &(now.*member)) {
                            EXPECT_EQ(MapText(*source, parts), MapText(expected.*member, parts));
                            ++read;
                        }
                }
            EXPECT_EQ(now.entryNoReferrer.size(), expected.entryNoReferrer.size());
            if (c.tasks[0].second[0] == 10) EXPECT_EQ(now.wordSetTexts, expected.wordSetTexts);
        };
        ASSERT_TRUE(m.FinishScan());
        EXPECT_EQ(read, c.mapsRead);
        const RefererStatistics& after = m.Statistics();
        for (const auto member : kMaps)
            EXPECT_EQ(MapText(after.*member, 15), MapText(expected.*member, 15));
        EXPECT_EQ(after.wordSetTexts, expected.wordSetTexts);
    }
}

// With threads, the statistics are completed in parts side by side (entries in stretches, word
// sets split by number): the maps the reports read are those completed on one thread.
TEST_F(RefererManagerTest, MapsCompletedInPartsSideBySideAreThoseCompletedOnOneThread) {
    const auto analyse = [](RefererManager& m) {
        FakeSession cookie(true), none(false);
        const char* words[] = {"red", "lamp", "blue", "shade", "oak", "table", "chair", "desk", "rug"};
        for (std::int32_t i = 0; i < 3000; ++i) {
            // About 600 phrases of two or three words over 250 pages, some visits out of time order.
            const std::int32_t p = (i * 7) % 600;
            const std::string phrase = std::string(words[p % 9]) + "+" + words[(p / 9) % 9] +
                                       (p % 4 ? "+w" + std::to_string(p % 97) : "");
            const std::string referrer = i % 5 == 4
                                             ? "http://site" + std::to_string(i % 300) + ".example.org/x"
                                         : i % 7 == 0 ? "http://www.bing.com/search?q=" + phrase
                                                      : "http://www.google.com/search?q=" + phrase;
            m.SetCurrentPageText("/page" + std::to_string((i * 13) % 250));
            m.AnalyseReferrer(-1, referrer, i % 3 ? cookie : none, i / 2, i % 2 == 0,
                              ReferrerPageHit{1, 5000 + i - (i % 11) * 40, false}, 0, 1, true, false);
        }
    };
    using RS = RefererStatistics;
    const RefererStatMap RS::*kMaps[] = {&RS::phrases,          &RS::pages,         &RS::words,
                                         &RS::wordSets,         &RS::pageByWordSet, &RS::engineByPage,
                                         &RS::externalReferrers};
    const std::vector<std::vector<std::pair<int, std::vector<std::int32_t>>>> taskLists = {
        {{2, {3, 0, -1}}}, // the word sets alone
        {{2, {67, 0, -1}},
         {2, {3, 0, -1}},
         {2, {66, 0, -1}},
         {5, {2, 66, -1}},
         {6, {2, 91, 92, -1}},
         {1, {2, 0, -1}},
         {2, {4, 0, -1}}},
    };
    for (std::size_t list = 0; list < taskLists.size(); ++list) {
        std::vector<std::string> oneThread;
        for (const int threads : {1, 4, 8}) {
            SCOPED_TRACE("list " + std::to_string(list) + ", threads " + std::to_string(threads));
            FakeDocument document;
            document.engineThreads = threads;
            RefererManager m{"/p", definitions_, "/data", document};
            m.SetSearchEngines(engines_);
            std::vector<ReportTask> tasks = TasksOf(taskLists[list]);
            ASSERT_TRUE(m.SetupReferrerReports(tasks, "t"));
            analyse(m);
            const RefererStatistics& now = m.Statistics();
            std::vector<std::string> read;
            document.engine->onGenerate = [&](const FakeEngine& engine) {
                for (const ReportTask& t : engine.tasks)
                    for (const RefererStatMap* source : {t.source1, t.source2})
                        for (const auto member : kMaps)
                            if (source && source == &(now.*member)) read.push_back(MapText(*source, 15));
            };
            ASSERT_TRUE(m.FinishScan());
            ASSERT_FALSE(read.empty());
            ASSERT_GT(read.front().size(), 1000u);
            if (threads == 1)
                oneThread = read;
            else
                EXPECT_EQ(read, oneThread);
        }
    }
}

} // namespace
} // namespace quarn
