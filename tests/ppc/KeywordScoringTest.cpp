#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

#include "KeywordFixture.h"

namespace quarn::test {
namespace {

class KeywordScoring : public ::testing::Test {
protected:
    KeywordScoring() { kw.SetDocument(&project); }
    // Stores the phrases in the file and runs the job's scoring and simulation on them.
    void Score(const std::map<std::string, KeywordStats>& phrases, std::int32_t conversionColumn = 2) {
        kw.Keywords() = phrases;
        kw.SetConversionColumn(conversionColumn);
        ASSERT_TRUE(kw.SaveDb());
        kw.ComputeScores();
    }
    const ScoredKeyword& Scored(const std::string& phrase) const {
        for (const auto& [hits, e] : kw.Ranking())
            if (e.phrase == phrase) return e;
        throw std::runtime_error("not ranked: " + phrase);
    }
    double ValueOf(const std::string& token) const {
        for (const auto& [t, v] : kw.TokenValues())
            if (t == token) return v;
        throw std::runtime_error("not valued: " + token);
    }

    FakeProject project;
    KWOptimizer kw;
};

// A phrase at the average on every ratio: 3 pages, 2 pages after the entry and 0.4 rebounds per
// paid hit, 10 % mixed sessions, 20 % organic hits, a paid conversion rate of 0.02.
KeywordStats Average() {
    KeywordStats s = Stats(100, 25, 100);
    s.paidSessionPages = 300;
    s.paidPagesAfterEntry = 200;
    s.paidRebounds = 40;
    s.mixedSessions = 10;
    s.paidConversions = 2;
    return s;
}

TEST(KeywordScoreTable, ARatioOnABoundTakesTheNextRow) {
    const std::pair<double, int> rows[] = {{-1, 0},  {0.2499, 0}, {0.25, 10}, {0.5, 25},  {0.9, 43},
                                           {0.95, 47}, {1.0, 47},  {1.05, 50}, {2.29, 92}, {2.3, 100}};
    for (const auto& [ratio, score] : rows) EXPECT_EQ(KeywordScoreOfRatio(ratio), score) << ratio;
}

TEST_F(KeywordScoring, APhraseAtTheAverageScores47Point1AndIsNoCandidate) {
    Score({{"red shoes", Average()}});
    ASSERT_EQ(kw.Ranking().size(), 1u);
    EXPECT_NEAR(Scored("red shoes").score, 47.1, 1e-9);
    EXPECT_NEAR(kw.MeanScore(), 47.1, 1e-9);
    EXPECT_EQ(kw.CandidateCount(), 0u);
    EXPECT_TRUE(kw.TokenValues().empty());
}

TEST_F(KeywordScoring, WithoutAConversionColumnTheConversionScoreIsZeroButStillWeighs) {
    Score({{"red shoes", Average()}}, -1);
    EXPECT_NEAR(Scored("red shoes").score, 0.5 * 47.2, 1e-9);
}

TEST_F(KeywordScoring, PhrasesWithoutPaidHitsCountInTheTotalsOnly) {
    Score({{"red shoes", Average()}, {"organic only", Stats(0, 50)}});
    EXPECT_EQ(kw.Ranking().size(), 1u);
    EXPECT_EQ(kw.Totals().organicHits, 75);
}

// Three phrases sharing "shoes": a poor candidate, and a phrase above the mean whose organic
// share decides how much of its (negative) gap counts.
TEST_F(KeywordScoring, AGoodPhraseWithOrganicHitsDampsItsNegativeGapByBand) {
    struct Band {
        std::int32_t paid, organic;
        double factor;
    };
    for (const Band& band : {Band{40, 10, 1.0}, Band{20, 20, 0.66}, Band{30, 70, 0.33}}) {
        KeywordStats poor = Stats(20, 0, 20);
        poor.paidSessionPages = 20;
        poor.paidRebounds = 20;
        KeywordStats good = Stats(band.paid, band.organic, band.paid);
        good.paidSessionPages = band.paid * 6;
        good.paidPagesAfterEntry = band.paid * 5;
        KeywordStats filler = Stats(200, 0, 200);
        filler.paidSessionPages = 600;
        filler.paidPagesAfterEntry = 300;
        filler.paidRebounds = 60;
        Score({{"cheap shoes", poor}, {"shoes store", good}, {"hats", filler}});

        const ScoredKeyword& c = Scored("cheap shoes");
        const ScoredKeyword& g = Scored("shoes store");
        const double mean = kw.MeanScore();
        ASSERT_GT(mean, c.score);
        ASSERT_LT(mean, g.score);
        const double n = c.stats.paidHits + g.stats.paidHits;
        const double a = (c.stats.paidHits * (mean - c.score) + g.stats.paidHits * (mean - g.score) * band.factor) / n;
        EXPECT_DOUBLE_EQ(ValueOf("shoes"), (a < 0 ? -1 : 1) * n * a * a / 100) << band.factor;
        // "cheap" and the pair exclude only the candidate: its full gap.
        const double own = mean - c.score;
        EXPECT_DOUBLE_EQ(ValueOf("cheap shoes"), c.stats.paidHits * own * own / 100);
    }
}

TEST_F(KeywordScoring, AWordSharedByTwoCandidatesIsValuedOnce) {
    KeywordStats poor = Stats(20, 0, 20);
    poor.paidSessionPages = 20;
    KeywordStats filler = Stats(500, 0, 500);
    filler.paidSessionPages = 2000;
    Score({{"cheap shoes", poor}, {"ugly shoes", poor}, {"hats", filler}});
    EXPECT_EQ(kw.CandidateCount(), 2u);
    int shoes = 0;
    for (const auto& [token, value] : kw.TokenValues()) shoes += token == "shoes";
    EXPECT_EQ(shoes, 1);
    EXPECT_EQ(kw.TokenValues().size(), 5u); // cheap, shoes, "cheap shoes", ugly, "ugly shoes"
}

TEST_F(KeywordScoring, AConversionRateOfExactly003AppliesNoCorrection) {
    // 30 of 1000 paid hits convert (0.03), then 29 (0.029, the low band).
    for (const std::int32_t converted : {30, 29}) {
        KeywordStats poor = Stats(20, 0, 20);
        poor.paidSessionPages = 20;
        KeywordStats filler = Stats(980, 0, 980);
        filler.paidSessionPages = 3000;
        filler.paidConversions = converted;
        Score({{"cheap", poor}, {"hats", filler}});
        const ScoredKeyword& c = Scored("cheap");
        const double gap = kw.MeanScore() - c.score;
        double a = gap;
        const double total = kw.Totals().paidConversionRate;
        if (converted == 29) a += 220.00000000000003 * total; // the candidate converts nothing
        EXPECT_DOUBLE_EQ(ValueOf("cheap"), 20 * a * a / 100) << total;
    }
}

// The walk every valued token once made over the whole ranking, re-tokenising each phrase.
std::vector<std::pair<std::string, double>> LiteralValues(const KWOptimizer& kw) {
    std::multimap<double, const ScoredKeyword*> candidates;
    for (const auto& [hits, e] : kw.Ranking())
        if (e.stats.paidHits > 14 && kw.MeanScore() > e.score) candidates.emplace(e.score, &e);
    std::vector<std::pair<std::string, double>> out;
    std::unordered_set<std::string> simulated;
    const double c = kw.Totals().paidConversionRate;
    for (const auto& [score, cand] : candidates) {
        std::vector<std::string> tokens;
        KeywordTokens(cand->phrase, tokens);
        for (const std::string& token : tokens) {
            if (!simulated.insert(token).second) continue;
            std::int64_t n = 0, conv = 0, org = 0;
            double s = 0;
            for (const auto& [hits, e] : kw.Ranking()) {
                std::vector<std::string> et;
                KeywordTokens(e.phrase, et);
                if (std::find(et.begin(), et.end(), token) == et.end()) continue;
                double gap = kw.MeanScore() - e.score;
                if (e.stats.organicHitPercent >= 33.33 && gap < 0) gap *= e.stats.organicHitPercent < 66.66 ? 0.66 : 0.33;
                n += e.stats.paidHits;
                conv += e.stats.paidConversions;
                org += e.stats.organicHits;
                s += e.stats.paidHits * gap;
            }
            double a = s / static_cast<double>(n);
            const double f = static_cast<double>(org) / static_cast<double>(org + n);
            if (f < 0.33 || f > 0.9) {
                const double g = c - static_cast<double>(conv) / static_cast<double>(n);
                if (0.01 <= c && c < 0.03) a += 220.00000000000003 * g;
                else if (0.03 < c && c < 0.2) a += 400 * g;
            }
            double value = static_cast<double>(n) * a * a / 100;
            if (a < 0) value = -value;
            out.emplace_back(token, value);
        }
    }
    return out;
}

TEST_F(KeywordScoring, TheTokenIndexGivesExactlyTheValuesOfTheLiteralWalk) {
    std::mt19937 rng(35);
    const char* words[] = {"red", "shoes", "cheap", "\"blue\"", "boots", "sale", "men", "women", "kids", "leather"};
    std::map<std::string, KeywordStats> phrases;
    for (int i = 0; i < 400; ++i) {
        std::string phrase;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int w = 0; w < n; ++w) phrase += (w ? (rng() % 3 ? " " : "+") : "") + std::string(words[rng() % 10]);
        KeywordStats s = Stats(static_cast<std::int32_t>(rng() % 60), static_cast<std::int32_t>(rng() % 40));
        s.paidSessionPages = s.paidHits * static_cast<std::int32_t>(1 + rng() % 5);
        s.paidPagesAfterEntry = static_cast<std::int32_t>(rng() % (s.paidSessionPages + 1));
        s.paidRebounds = static_cast<std::int32_t>(rng() % (s.paidHits + 1));
        s.paidConversions = static_cast<std::int32_t>(rng() % (s.paidHits / 10 + 1));
        s.mixedSessions = static_cast<std::int32_t>(rng() % 3);
        phrases[phrase] = s;
    }
    Score(phrases);
    ASSERT_GT(kw.CandidateCount(), 10u);
    EXPECT_EQ(kw.TokenValues(), LiteralValues(kw));
}

TEST_F(KeywordScoring, TheJobReportsItsStepsAndACancelBuildsNoPage) {
    KeywordStats poor = Stats(20, 0, 20);
    poor.paidSessionPages = 20;
    KeywordStats filler = Stats(500, 0, 500);
    filler.paidSessionPages = 2000;
    kw.Keywords() = {{"cheap shoes", poor}, {"hats", filler}};
    ASSERT_TRUE(kw.SaveDb());
    for (const bool cancel : {false, true}) {
        RecordingKeywordHost host;
        host.cancel = cancel;
        RunJob(host, [this](JobHost& h) { KWOptimizerThreadProc(kw, h); });
        EXPECT_EQ(host.finished, 1);
        EXPECT_EQ(kw.WordPages().empty(), cancel) << cancel;
        EXPECT_EQ(host.texts.front(), "Calculate a score for each keyword");
        kw.Reset();
    }
}

} // namespace
} // namespace quarn::test
