// Speed of the referrer analysis: 1,000,000 generated referrers of counted pages (40% search
// engines over the built-in engines and each of their query keys, 30% external sites, 30%
// internal or "-"), and the engine attribution alone against a search of every pattern.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfSchema.h"
#include "config/SearchEngines.h"
#include "visitors/RefererManager.h"
#include "visitors/SearchEngineMatcher.h"

namespace {

using namespace quarn;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kReferrers = 1000000;

struct Referral {
    std::string referrer;
    bool external;
    std::int32_t session;
    bool first;
    std::int32_t page;
};

class BenchSession final : public ReferrerSession {
  public:
    bool AcceptsCookies() const override { return cookie; }
    void AddSearchReferral(const EngineReferral&) override { ++referrals; }
    bool cookie = false;
    std::size_t referrals = 0;
};

class BenchDocument final : public RefererDocument {
  public:
    std::int32_t WordSetMinimum() const override { return 0; }
    std::filesystem::path RunStorePath() const override { return {}; }
    std::unique_ptr<ReferrerReportEngine> MakeReferrerReportEngine(std::string_view,
                                                                   const std::filesystem::path&) override {
        return nullptr;
    }
};

std::vector<SearchEngineDef> Engines() {
    std::vector<SearchEngineDef> engines;
    for (const BuiltinSearchEngine& b : BuiltinSearchEngines()) {
        SearchEngineDef e;
        e.pattern = b.pattern;
        e.name = b.name;
        SplitParticule(b.particule, e);
        engines.push_back(e);
    }
    return engines;
}

constexpr std::size_t kDistinctPhrases = 20000;
constexpr std::size_t kSites = 20000;

// Ranks 0..n-1 drawn with probability proportional to 1 / (rank + 1), as phrase counts fall.
class ZipfRanks {
  public:
    explicit ZipfRanks(std::size_t n) : cdf_(n) {
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            cdf_[i] = sum += 1.0 / static_cast<double>(i + 1);
        for (double& c : cdf_)
            c /= sum;
    }
    std::size_t operator()(std::mt19937& rng) const {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        return static_cast<std::size_t>(std::lower_bound(cdf_.begin(), cdf_.end(), u) - cdf_.begin());
    }

  private:
    std::vector<double> cdf_;
};

// longTail: almost every phrase and external referrer is new (the worst case for the maps);
// otherwise phrases, linking sites and their pages follow Zipf laws, as a site's referrers do.
std::vector<Referral> Generate(const std::vector<SearchEngineDef>& engines, bool longTail) {
    std::mt19937 rng(12);
    std::vector<std::string> vocabulary;
    for (int i = 0; i < 3000; ++i)
        vocabulary.push_back("word" + std::to_string(i * 7919 % 100003));
    std::vector<std::string> phrases;
    for (std::size_t i = 0; i < kDistinctPhrases; ++i) {
        std::string phrase;
        const int words = 1 + static_cast<int>(rng() % 4);
        for (int w = 0; w < words; ++w) {
            if (w) phrase += '+';
            phrase += vocabulary[(rng() % 100) * (rng() % 30)];
        }
        phrases.push_back(phrase);
    }
    const ZipfRanks ranks(kDistinctPhrases);
    const ZipfRanks siteRanks(kSites);
    const ZipfRanks pathRanks(300);
    std::vector<Referral> out;
    out.reserve(kReferrers);
    std::int32_t session = 0;
    int pageInSession = 0;
    for (std::size_t i = 0; i < kReferrers; ++i) {
        Referral r;
        const unsigned roll = rng() % 10;
        if (pageInSession == 0 || rng() % 3 == 0) {
            if (pageInSession > 0) ++session;
            pageInSession = 0;
        }
        r.session = session;
        r.first = pageInSession == 0;
        ++pageInSession;
        r.page = static_cast<std::int32_t>(rng() % 500);
        if (roll < 4) {
            const SearchEngineDef& e = engines[rng() % engines.size()];
            const std::string* keys[] = {&e.param1, &e.param2, &e.param3, &e.param4};
            int n = 0;
            while (n < 4 && !keys[n]->empty())
                ++n;
            const std::string& key = *keys[rng() % n];
            std::string host = e.pattern;
            if (host.back() == '.') host += (rng() % 2) ? "com" : "co.uk";
            if (host.find('/') == std::string::npos) host = (rng() % 2 ? "www." : "") + host + "/search";
            std::string phrase;
            if (longTail) {
                const int words = 1 + static_cast<int>(rng() % 4);
                for (int w = 0; w < words; ++w) {
                    if (w) phrase += '+';
                    phrase += vocabulary[(rng() % 100) * (rng() % 30)];
                }
            } else {
                phrase = phrases[ranks(rng)];
            }
            r.referrer = "https://" + host + "?hl=en&" + key + "=" + phrase + "&source=hp";
            r.external = true;
        } else if (roll < 7) {
            // Linking sites and their linking pages fall off like the phrases (uniform in the
            // long-tail run: nearly every external referrer is new).
            const std::size_t site = longTail ? rng() % kSites : siteRanks(rng);
            const std::size_t path = longTail ? rng() % 300 : pathRanks(rng);
            r.referrer = "http://" + std::string(rng() % 2 ? "www." : "") + "site" + std::to_string(site) +
                         ".example.org/articles/" + std::to_string(path) + ".html";
            r.external = true;
        } else if (roll < 9) {
            r.referrer = "/catalogue/section" + std::to_string(rng() % 40) + "/index.html";
            r.external = false;
        } else {
            r.referrer = "-";
            r.external = false;
        }
        out.push_back(std::move(r));
    }
    return out;
}

int NaiveMatch(const std::vector<SearchEngineDef>& engines, std::string_view referrer) {
    for (std::size_t i = 0; i < engines.size(); ++i)
        if (engines[i].enabled && referrer.find(engines[i].pattern) != std::string_view::npos)
            return static_cast<int>(i);
    return -1;
}

// CPU time of this thread: on a shared machine the wall clock also counts the time other
// processes had the core.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double PerSecond(std::size_t n, Clock::duration d) {
    return static_cast<double>(n) / std::chrono::duration<double>(d).count();
}

struct RunFigures {
    double perSecond;         // the per-referral analysis and the completion at the end of the scan
    double scanPerSecond;     // the per-referral analysis alone
    double completionSeconds; // CompleteStatistics and the engines' hand-over
    double cpuPerSecond;      // the whole analysis, by the thread's CPU time
    std::size_t engineReferrals, searchReferrals, phrases, words, wordSets, externalSites;
};

RunFigures Analyse(std::vector<SearchEngineDef>& engines, const std::vector<Referral>& referrals,
                   const std::vector<std::string>& pages) {
    ReportDefinitionMap definitions;
    BenchDocument document;
    RefererManager manager("/tmp/project", definitions, "/tmp/data", document);
    manager.SetSearchEngines(engines);
    BenchSession session;
    std::size_t engineHits = 0;
    const double cpuStart = ThreadSeconds();
    const auto start = Clock::now();
    for (std::size_t i = 0; i < referrals.size(); ++i) {
        const Referral& r = referrals[i];
        session.cookie = (r.session & 1) != 0;
        manager.SetCurrentPageText(pages[static_cast<std::size_t>(r.page)]);
        manager.SetVisitorNumber(r.page);
        manager.AnalyseReferrer(0, r.referrer, session, r.session, r.first,
                                ReferrerPageHit{r.page, static_cast<std::int32_t>(i), false}, 0, 1,
                                r.external, false);
        engineHits += manager.AttributedToEngine();
    }
    const auto scanned = Clock::now();
    manager.FlushEngineStatistics();
    manager.CompleteStatistics();
    const auto done = Clock::now();
    const double cpu = ThreadSeconds() - cpuStart;
    for (SearchEngineDef& e : engines)
        e.ResetScanData();
    const auto& stats = manager.Statistics();
    RunFigures f{};
    f.perSecond = PerSecond(referrals.size(), done - start);
    f.scanPerSecond = PerSecond(referrals.size(), scanned - start);
    f.completionSeconds = std::chrono::duration<double>(done - scanned).count();
    f.cpuPerSecond = static_cast<double>(referrals.size()) / cpu;
    f.engineReferrals = engineHits;
    f.searchReferrals = session.referrals;
    f.phrases = stats.phrases.size();
    f.words = stats.words.size();
    f.wordSets = stats.wordSets.size();
    f.externalSites = stats.externalReferrers.size();
    return f;
}

void Print(const char* name, std::size_t n, const RunFigures& f) {
    std::printf(
        "%s referrers=%zu per_s=%.0f cpu_per_s=%.0f scan_per_s=%.0f completion_s=%.3f engine_referrals=%zu "
        "search_referrals=%zu phrases=%zu words=%zu word_sets=%zu external_sites=%zu\n",
        name, n, f.perSecond, f.cpuPerSecond, f.scanPerSecond, f.completionSeconds, f.engineReferrals,
        f.searchReferrals, f.phrases, f.words, f.wordSets, f.externalSites);
}

} // namespace

int main() {
    std::vector<SearchEngineDef> engines = Engines();
    std::vector<std::string> pages;
    for (int i = 0; i < 500; ++i)
        pages.push_back("/products/item" + std::to_string(i) + ".html");

    const std::vector<Referral> referrals = Generate(engines, false);
    Print("referrer_analysis", referrals.size(), Analyse(engines, referrals, pages));
    {
        const std::vector<Referral> longTail = Generate(engines, true);
        Print("referrer_analysis_long_tail", longTail.size(), Analyse(engines, longTail, pages));
    }

    SearchEngineMatcher matcher;
    matcher.Build(engines.data(), static_cast<int>(engines.size()));
    long tableSum = 0, naiveSum = 0;
    const auto t0 = Clock::now();
    for (const Referral& r : referrals)
        if (r.external) tableSum += matcher.Match(r.referrer);
    const auto t1 = Clock::now();
    for (const Referral& r : referrals)
        if (r.external) naiveSum += NaiveMatch(engines, r.referrer);
    const auto t2 = Clock::now();
    std::size_t external = 0;
    for (const Referral& r : referrals)
        external += r.external;
    std::printf("engine_match referrers=%zu fragment_table_per_s=%.0f pattern_search_per_s=%.0f ratio=%.1f "
                "agree=%d\n",
                external, PerSecond(external, t1 - t0), PerSecond(external, t2 - t1),
                std::chrono::duration<double>(t2 - t1).count() /
                    std::chrono::duration<double>(t1 - t0).count(),
                tableSum == naiveSum ? 1 : 0);
    return 0;
}
