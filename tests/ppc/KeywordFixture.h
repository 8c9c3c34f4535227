// A project folder, goals and hand-made sessions for the keyword optimiser's tests.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "goals/ActionDef.h"
#include "ppc/KWOptimizer.h"
#include "scan/ScanProgress.h"

namespace quarn::test {

class FakeProject final : public KeywordProject {
  public:
    std::filesystem::path ResultFolder() const override { return dir.path(); }
    bool IsCumulative() const override { return cumulative; }
    const GoalState* Goals() const override { return &goals; }

    TempDir dir;
    bool cumulative = false;
    GoalState goals;
};

// One session, written the way a test reads: entries by hit index, page ids per hit.
struct SessionShape {
    std::vector<std::int32_t> pages;   // page id per page hit
    std::vector<KeywordEntry> entries; // phrase, paid, hit index
    std::string cookie;
    std::string user;
    bool aol = false;
    std::vector<bool> post;            // per page hit; missing: GET
    std::vector<std::int32_t> queries; // per page hit; missing: -1
};

class FakeSessions final : public KeywordSessionSource {
  public:
    // Returns the new session's number.
    std::int32_t Add(SessionShape shape) {
        Stored& s = stored_.emplace_back();
        s.shape = std::move(shape);
        for (std::size_t i = 0; i < s.shape.pages.size(); ++i) {
            SessionPageHit hit;
            hit.pageId = s.shape.pages[i];
            hit.post = i < s.shape.post.size() && s.shape.post[i];
            hit.queryId = i < s.shape.queries.size() ? s.shape.queries[i] : -1;
            s.pageHits.push_back(hit);
            SessionHitRecord record;
            record.pageId = hit.pageId;
            s.hits.push_back(record);
        }
        for (const KeywordEntry& e : s.shape.entries)
            s.phrases.push_back(std::string(e.phrase));
        for (std::size_t i = 0; i < s.shape.entries.size(); ++i) {
            KeywordEntry e = s.shape.entries[i];
            e.phrase = s.phrases[i];
            s.entries.push_back(e);
        }
        return static_cast<std::int32_t>(stored_.size() - 1);
    }
    bool Session(std::int32_t number, KeywordSessionView& out) override {
        if (number < 0 || static_cast<std::size_t>(number) >= stored_.size()) return false;
        const Stored& s = stored_[static_cast<std::size_t>(number)];
        out = KeywordSessionView{};
        out.aol = s.shape.aol;
        out.pageHits = s.pageHits;
        out.entries = s.entries;
        out.hits = s.hits;
        out.cookie = s.shape.cookie;
        out.userName = s.shape.user;
        return true;
    }

  private:
    struct Stored {
        SessionShape shape;
        std::deque<std::string> phrases;
        std::vector<KeywordEntry> entries;
        std::vector<SessionPageHit> pageHits;
        std::vector<SessionHitRecord> hits;
    };
    std::deque<Stored> stored_;
};

// A job host that records texts and percentages and cancels on request.
class RecordingKeywordHost final : public JobHost {
  public:
    void SetPercentage(int percent) override { percentages.push_back(percent); }
    void SetProgressText(const std::string& text) override { texts.push_back(text); }
    bool CancelRequested() const override { return cancel; }
    void DisableCancelButton() override {}
    void Finished() override { ++finished; }

    std::vector<int> percentages;
    std::vector<std::string> texts;
    bool cancel = false;
    int finished = 0;
};

// A record with the counters that scoring reads.
inline KeywordStats Stats(std::int32_t paidHits, std::int32_t organicHits, std::int32_t sessions = 0) {
    KeywordStats s;
    s.paidHits = paidHits;
    s.organicHits = organicHits;
    s.sessions = sessions ? sessions : paidHits + organicHits;
    return s;
}

} // namespace quarn::test
