// The keyword-exclusion job: every paid phrase scored against the totals, then the simulated
// exclusion of each word and word pair of the phrases below the mean.
#include <unordered_map>
#include <unordered_set>

#include "ppc/KWOptimizer.h"
#include "scan/ScanProgress.h"
#include "util/PhraseWords.h"

namespace quarn {

namespace {

struct ScoreRow {
    double below;
    int score;
};
constexpr ScoreRow kScoreTable[] = {{0.25, 0},  {0.5, 10}, {0.75, 25}, {0.9, 40}, {0.95, 43},
                                    {1.05, 47}, {1.1, 50}, {1.3, 70},  {1.6, 85}, {2.3, 92}};

int MixedSubScore(double k, double t) {
    if (!(t > 0)) return 100;
    const double r = k / t;
    int score = r < 0.5 ? 100 : r < 1.5 ? 70 : r < 3.5 ? 40 : r < 7 ? 20 : 0;
    if (k < 3 && t < 3) score = 100;
    return score;
}

int OrganicSubScore(double p) {
    return p < 5 ? 100 : p < 10 ? 80 : p < 22 ? 40 : p < 43 ? 0 : p < 55 ? 40 : p < 63 ? 55 : 70;
}

double ConversionWeight(double c) {
    if (c == 0) return 0;
    return c < 0.01 ? 0.2 : c < 0.03 ? 0.5 : c < 0.05 ? 0.7 : c < 0.07 ? 0.8 : 0.9;
}

constexpr std::int32_t kMinimumCandidateHits = 15;
constexpr double kLowOrganic = 33.33;
constexpr double kHighOrganic = 66.66;
// One unit in the last place above 220.
constexpr double kLowRateCorrection = 220.00000000000003;
constexpr double kHighRateCorrection = 400;

} // namespace

int KeywordScoreOfRatio(double ratio) {
    for (const ScoreRow& row : kScoreTable)
        if (row.below > ratio) return row.score;
    return 100;
}

bool KWOptimizer::Cancelled() const { return progress_ && progress_->CancelRequested(); }

void KWOptimizer::ComputeScores() {
    ClearKeywords();
    ranking_.clear();
    std::int32_t chosen = -1;
    std::int32_t conversion = 0;
    LoadDb(chosen, conversion);
    conversionColumn_ = conversion;
    if (progress_) progress_->SetProgressText("Calculate a score for each keyword");
    ComputeRatios();

    std::int64_t totalPaid = 0;
    for (const auto& [phrase, k] : keywords_)
        totalPaid += k.paidHits;
    const KeywordStats& t = totals_;
    double weighted = 0;
    for (const auto& [phrase, k] : keywords_) {
        if (k.paidHits < 1) continue;
        double conversionScore = 0;
        if (conversionColumn_ != -1 && t.paidConversionRate > 0)
            conversionScore = KeywordScoreOfRatio(k.paidConversionRate / t.paidConversionRate);
        double pages = 0;
        if (t.paidPagesPerHit > 0) pages = KeywordScoreOfRatio(k.paidPagesPerHit / t.paidPagesPerHit);
        double after = 0;
        if (t.paidPagesAfterPerHit > 0)
            after = KeywordScoreOfRatio(k.paidPagesAfterPerHit / t.paidPagesAfterPerHit);
        double rebound = 0;
        if (t.paidReboundRate > 0)
            rebound =
                KeywordScoreOfRatio(k.paidReboundRate <= 0 ? 10.0 : t.paidReboundRate / k.paidReboundRate);
        const double mixed = MixedSubScore(k.mixedSessionPercent, t.mixedSessionPercent);
        const double organic = OrganicSubScore(k.organicHitPercent);
        const double w = ConversionWeight(t.paidConversionRate);
        const double score =
            (1 - w) * (0.1 * pages + 0.25 * after + 0.25 * rebound + 0.1 * mixed + 0.3 * organic) +
            w * conversionScore;
        weighted += score * k.paidHits / static_cast<double>(totalPaid);
        ranking_.emplace(k.paidHits, ScoredKeyword{score, phrase, k});
    }
    meanScore_ = weighted;
    SimulateExclusions();
}

void KWOptimizer::SimulateExclusions() {
    tokenValues_.clear();
    reportedWords_ = 0;
    std::multimap<double, const ScoredKeyword*> candidates;
    for (const auto& [hits, e] : ranking_)
        if (e.stats.paidHits >= kMinimumCandidateHits && meanScore_ > e.score)
            candidates.emplace(e.score, &e);
    candidateCount_ = candidates.size();
    if (progress_) progress_->SetProgressText("checking the impact of each keyword on the performance");

    // Each phrase of the ranking tokenised once: token -> the phrases holding it, in ranking
    // order, so a token's sums add the same terms in the same order as a walk of the ranking.
    std::vector<const ScoredKeyword*> ranked;
    ranked.reserve(ranking_.size());
    std::unordered_map<std::string, std::vector<std::uint32_t>> index;
    std::vector<std::string> tokens;
    for (const auto& [hits, e] : ranking_) {
        const auto r = static_cast<std::uint32_t>(ranked.size());
        ranked.push_back(&e);
        tokens.clear();
        KeywordTokens(e.phrase, tokens);
        for (std::string& token : tokens) {
            std::vector<std::uint32_t>& holders = index[std::move(token)];
            if (holders.empty() || holders.back() != r) holders.push_back(r);
        }
    }
    const auto holdersOf = [&](const std::string& token) -> const std::vector<std::uint32_t>* {
        auto it = index.find(token);
        return it == index.end() ? nullptr : &it->second;
    };

    const double c = totals_.paidConversionRate;
    std::unordered_set<std::string> simulated;
    std::multimap<double, std::string> values;
    std::size_t i = 0;
    for (const auto& [score, candidate] : candidates) {
        tokens.clear();
        KeywordTokens(candidate->phrase, tokens);
        if (i % 5 == 0 && Cancelled()) break;
        ++i;
        if (progress_ && i % 50 == 0)
            progress_->SetPercentage(static_cast<int>(static_cast<double>(i) / candidates.size() * 100));
        for (const std::string& token : tokens) {
            if (!simulated.insert(token).second) continue;
            std::int64_t n = 0, conversions = 0, organic = 0;
            double weightedGap = 0;
            if (const auto* holders = holdersOf(token))
                for (const std::uint32_t r : *holders) {
                    const ScoredKeyword& e = *ranked[r];
                    double gap = meanScore_ - e.score;
                    if (e.stats.organicHitPercent >= kLowOrganic && gap < 0)
                        gap *= e.stats.organicHitPercent < kHighOrganic ? 0.66 : 0.33;
                    n += e.stats.paidHits;
                    conversions += e.stats.paidConversions;
                    organic += e.stats.organicHits;
                    weightedGap += e.stats.paidHits * gap;
                }
            if (n <= 0) continue; // a candidate always holds its own tokens
            double a = weightedGap / static_cast<double>(n);
            const double f = static_cast<double>(organic) / static_cast<double>(organic + n);
            if (f < 0.33 || f > 0.9) {
                const double g = c - static_cast<double>(conversions) / static_cast<double>(n);
                if (0.01 <= c && c < 0.03)
                    a += kLowRateCorrection * g;
                else if (0.03 < c && c < 0.2)
                    a += kHighRateCorrection * g;
            }
            double value = static_cast<double>(n) * a * a / 100;
            if (a < 0) value = -value;
            tokenValues_.emplace_back(token, value);
            if (value > 0) values.emplace(value, token);
        }
    }
    if (Cancelled()) return;
    if (progress_) progress_->SetProgressText("Building the container for the reports");

    KeywordReportMap report;
    std::size_t j = 0;
    for (auto it = values.rbegin(); it != values.rend(); ++it, ++j) {
        if (j % 5 == 0 && Cancelled()) return;
        if (progress_ && j % 50 == 0)
            progress_->SetPercentage(static_cast<int>(static_cast<double>(j) / values.size() * 100));
        WordReport word;
        word.word = it->second;
        if (const auto* holders = holdersOf(word.word))
            for (const std::uint32_t r : *holders) {
                const ScoredKeyword& e = *ranked[r];
                word.excluded.emplace(e.stats.paidHits, e);
                KeywordStats& s = word.stats;
                s.sessions = SaturatedAdd(s.sessions, e.stats.sessions);
                s.paidHits = SaturatedAdd(s.paidHits, e.stats.paidHits);
                s.organicHits = SaturatedAdd(s.organicHits, e.stats.organicHits);
                s.paidConversions = SaturatedAdd(s.paidConversions, e.stats.paidConversions);
                s.mixedSessions = SaturatedAdd(s.mixedSessions, e.stats.mixedSessions);
                s.paidSessionPages = SaturatedAdd(s.paidSessionPages, e.stats.paidSessionPages);
                s.paidRebounds = SaturatedAdd(s.paidRebounds, e.stats.paidRebounds);
                s.paidPagesAfterEntry = SaturatedAdd(s.paidPagesAfterEntry, e.stats.paidPagesAfterEntry);
            }
        word.stats.ComputeSummaryRatios();
        std::string key = word.word;
        report.insert_or_assign(std::move(key), std::move(word));
    }
    reportedWords_ = report.size();
    if (!Cancelled()) BuildReportPages(report);
}

void KeywordTokens(std::string_view phrase, std::vector<std::string>& tokens) {
    const std::size_t first = tokens.size();
    SplitPhraseWords(phrase, tokens);
    const std::size_t last = tokens.size();
    for (std::size_t w = first; w + 1 < last; ++w)
        tokens.push_back(tokens[w] + ' ' + tokens[w + 1]);
}

void KWOptimizerThreadProc(KWOptimizer& optimiser, JobHost& host) {
    optimiser.SetProgress(&host);
    // The host is the job's only while it runs, whatever way the job ends.
    struct Clear {
        KWOptimizer& o;
        ~Clear() { o.SetProgress(nullptr); }
    } clear{optimiser};
    optimiser.ComputeScores();
}

} // namespace quarn
