// The keyword optimiser on generated data: the accumulation of report rows (100,000 sessions over
// 20,000 phrases) and the keyword-exclusion job (scores, simulation and pages in memory).
// Prints "kw_accumulate sessions=... phrases=... hits_per_s=..." and
// "kw_scoring phrases=... candidates=... wall_s=... us_per_phrase=...".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ppc/KWOptimizer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class BenchProject final : public quarn::KeywordProject {
public:
    explicit BenchProject(fs::path folder) : folder_(std::move(folder)) {}
    fs::path ResultFolder() const override { return folder_; }
    bool IsCumulative() const override { return false; }
    const quarn::GoalState* Goals() const override { return nullptr; }

private:
    fs::path folder_;
};

struct BenchSession {
    std::vector<quarn::SessionPageHit> pages;
    std::vector<quarn::SessionHitRecord> hits;
    std::vector<quarn::KeywordEntry> entries;
    std::string cookie;
};

class BenchSessions final : public quarn::KeywordSessionSource {
public:
    std::vector<BenchSession> sessions;
    bool Session(std::int32_t n, quarn::KeywordSessionView& out) override {
        if (n < 0 || static_cast<std::size_t>(n) >= sessions.size()) return false;
        const BenchSession& s = sessions[static_cast<std::size_t>(n)];
        out = quarn::KeywordSessionView{};
        out.pageHits = s.pages;
        out.hits = s.hits;
        out.entries = s.entries;
        out.cookie = s.cookie;
        return true;
    }
};

std::vector<std::string> Phrases(std::mt19937& rng, std::size_t count) {
    std::vector<std::string> words;
    for (int i = 0; i < 400; ++i) words.push_back("w" + std::to_string(i * 7919 % 100003));
    std::set<std::string> phrases;
    while (phrases.size() < count) {
        std::string p;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int w = 0; w < n; ++w) p += (w ? " " : "") + words[rng() % words.size()];
        phrases.insert(p);
    }
    return {phrases.begin(), phrases.end()};
}

} // namespace

int main() {
    char pattern[] = "/tmp/quarn-kwbench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path folder = pattern;
    BenchProject project(folder);
    std::mt19937 rng(33);
    constexpr std::size_t kPhrases = 20000;
    constexpr std::size_t kSessions = 100000;
    const std::vector<std::string> phrases = Phrases(rng, kPhrases);

    // Five sessions per phrase, each entering through the phrase (paid or organic) and reading
    // a few more pages.
    std::vector<std::string> joined(phrases.size());
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        joined[i] = phrases[i];
        for (char& c : joined[i])
            if (c == ' ') c = '+';
    }
    BenchSessions source;
    source.sessions.resize(kSessions);
    std::vector<std::vector<std::int32_t>> rows(kPhrases);
    std::size_t totalHits = 0;
    for (std::size_t s = 0; s < kSessions; ++s) {
        BenchSession& session = source.sessions[s];
        const std::size_t phrase = s % kPhrases;
        const int pages = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < pages; ++k) {
            quarn::SessionPageHit hit;
            hit.pageId = static_cast<std::int32_t>(rng() % 5000);
            session.pages.push_back(hit);
            quarn::SessionHitRecord record;
            record.pageId = hit.pageId;
            session.hits.push_back(record);
        }
        session.entries.push_back({joined[phrase], rng() % 3 != 0, 0});
        if (pages > 3 && rng() % 4 == 0) session.entries.push_back({joined[phrase], false, 2});
        session.cookie = "c" + std::to_string(rng() % 60000);
        rows[phrase].push_back(static_cast<std::int32_t>(s));
        totalHits += static_cast<std::size_t>(pages);
    }

    quarn::KWOptimizer kw;
    kw.SetDocument(&project);
    kw.SetSessionSource(&source, true);
    kw.SetupConversionTarget({});
    const auto t0 = Clock::now();
    for (std::size_t p = 0; p < kPhrases; ++p) kw.AccumulateSession(phrases[p], std::span<const std::int32_t>(rows[p]));
    const auto t1 = Clock::now();
    const double accumulate = std::chrono::duration<double>(t1 - t0).count();
    std::printf("kw_accumulate sessions=%zu phrases=%zu hits_per_s=%.0f\n", kSessions, kw.Keywords().size(),
                accumulate > 0 ? totalHits / accumulate : 0.0);

    // Give the phrases the spread of a real account: a few phrases with many paid hits, most with few.
    for (auto& [phrase, s] : kw.Keywords()) {
        const std::int32_t scale = 1 + static_cast<std::int32_t>(rng() % 40);
        s.paidHits *= scale;
        s.paidSessionPages *= scale;
        s.paidPagesAfterEntry *= scale;
        s.paidRebounds *= scale;
        s.sessions *= scale;
        s.paidConversions = static_cast<std::int32_t>(rng() % (s.paidHits / 20 + 1));
    }
    kw.SetConversionColumn(2);
    if (!kw.SaveDb()) return 1;
    const auto t2 = Clock::now();
    kw.ComputeScores();
    const auto t3 = Clock::now();
    const double scoring = std::chrono::duration<double>(t3 - t2).count();
    const std::size_t scored = kw.Ranking().size();
    std::printf("kw_scoring phrases=%zu candidates=%zu wall_s=%.3f us_per_phrase=%.1f words=%zu\n", scored,
                kw.CandidateCount(), scoring, scored ? scoring * 1e6 / scored : 0.0, kw.ReportedWordCount());
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
