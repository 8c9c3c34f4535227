// The phrase statistics of a run: the conversion target chosen among the search-phrase report's
// goal columns, one record per report row, and the conversions of the visitor-report job.
#include <algorithm>
#include <unordered_set>

#include "goals/Action.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionDef.h"
#include "ppc/KWOptimizer.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/LookupCaches.h"

namespace quarn {

namespace {

constexpr int kGoalColumnBit = 0x2000;
constexpr int kCumulGoalBit = 0x4000;

std::int32_t GoalIdOfColumn(int code) {
    int id = code - kGoalColumnBit;
    if (id & kCumulGoalBit) id -= kCumulGoalBit;
    return id;
}

bool TargetType(std::int32_t type) {
    return type == kActionVisitPage || type == kActionVisitDirectory || type == kActionPostPage ||
           type == kActionPostToPage || type == kActionCombineActions;
}

const Action* GoalOfColumn(const GoalState* goals, int code) {
    if (!goals || code == -1 || !(code & kGoalColumnBit)) return nullptr;
    const ActionDef* def = goals->Find(GoalIdOfColumn(code));
    if (!def || !def->evaluator || !TargetType(def->evaluator->Type())) return nullptr;
    return def->evaluator.get();
}

// Whether text, with its '+' runs tidied (a leading run dropped, inner runs as one '+', a
// single final '+' dropped), equals target; without building the tidied text.
bool CleanedEquals(std::string_view text, std::string_view target) {
    std::size_t t = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '+' && (i == 0 || text[i - 1] == '+' || i + 1 == n)) continue;
        if (t == target.size() || target[t] != c) return false;
        ++t;
    }
    return t == target.size();
}

bool Holds(const std::vector<std::int32_t>& sorted, std::int32_t k) {
    return std::binary_search(sorted.begin(), sorted.end(), k);
}

void Inc(std::int32_t& counter, std::int64_t by = 1) { counter = SaturatedAdd(counter, by); }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

bool EntryPageSessions::Session(std::int32_t number, KeywordSessionView& out) {
    if (!root_ || number < 0 || number > root_->GetLastEntryIndex()) return false;
    const EntryPage* entry = root_->GetEntryAt(number);
    ClickPathSession* s = entry ? entry->GetSession() : nullptr;
    if (!s) return false;
    out = KeywordSessionView{};
    out.aol = s->proxyOnlyVisitor;
    out.pageHits = s->PageHits();
    out.referrals = s->SearchReferrals();
    out.hits = s->Hits();
    out.requests = s->FileHits();
    if (s->cookieRecorded && !s->IdentityCookie().empty() && s->IdentityCookie() != "-")
        out.cookie = s->IdentityCookie();
    if (s->HasIdentityText()) out.userName = s->UserName();
    return true;
}

void KWOptimizer::SetupConversionTarget(const std::vector<FieldReportsDefinition>& columns) {
    targetId_ = -1;
    keywords_.clear();
    std::int32_t chosen = -1;
    std::int32_t ignored = -1;
    LoadDb(chosen, ignored);

    const GoalState* goals = Goals();
    int taken = -1;
    int first = -1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        if (!GoalOfColumn(goals, columns[i].fieldCode)) continue;
        if (first < 0) first = number;
        if (number == chosen) {
            taken = number;
            break;
        }
    }
    if (taken < 0) taken = first;
    if (taken < 0) return;
    const Action* goal = GoalOfColumn(goals, columns[static_cast<std::size_t>(taken - 1)].fieldCode);
    conversionColumn_ = taken;
    goalClone_.reset();
    if (goal->Type() == kActionCombineActions) goalClone_ = goal->Clone();
    SetTargetFromGoal(*goal);
}

void KWOptimizer::SetTargetFromGoal(const Action& goal) {
    targetPrefix_.clear();
    targetIsPost_ = false;
    targetIsQuery_ = false;
    LookupCaches& caches = TheLookupCaches();
    switch (goal.Type()) {
    case kActionVisitPage:
    case kActionPostToPage:
        targetId_ = caches.pages.Find(goal.Target());
        targetIsPost_ = goal.Type() == kActionPostToPage;
        break;
    case kActionVisitDirectory:
        targetPrefix_ = goal.Target();
        targetId_ = -1;
        break;
    case kActionPostPage:
        // The target is a query: POST hits carrying that query convert.
        targetId_ = caches.queries.Find(goal.Target());
        targetIsQuery_ = true;
        break;
    default:
        break;
    }
}

void KWOptimizer::SetSessionTable(EntryPage* sessions, bool paidClicksSeen) {
    entrySessions_.SetRoot(sessions);
    SetSessionSource(&entrySessions_, paidClicksSeen);
}

void KWOptimizer::SetSessionSource(KeywordSessionSource* source, bool paidClicksSeen) {
    sessions_ = source;
    paidClicksSeen_ = paidClicksSeen;
}

bool KWOptimizer::AccumulateSession(std::string phrase, const std::set<std::int32_t>& sessions) {
    const std::vector<std::int32_t> numbers(sessions.begin(), sessions.end());
    return AccumulateSession(std::move(phrase), std::span<const std::int32_t>(numbers));
}

bool KWOptimizer::AccumulateSession(std::string phrase, std::span<const std::int32_t> sessions) {
    if (!paidClicksSeen_) return false;
    // Phrases are keyed by the bytes the file keeps, so a long phrase finds its stored record.
    std::string key = phrase.substr(0, std::min(phrase.size(), kKeywordPhraseWidth));
    std::string normalised = key;
    std::replace(normalised.begin(), normalised.end(), ' ', '+');

    KeywordStats stats;
    if (Cumulative())
        if (auto it = keywords_.find(key); it != keywords_.end()) stats = it->second;
    identities_.clear();
    KeywordSessionView view;
    if (sessions_)
        for (const std::int32_t number : sessions)
            if (sessions_->Session(number, view)) AccumulateOne(stats, view, normalised, phrase);
    keywords_.insert_or_assign(std::move(key), stats);
    return true;
}

void KWOptimizer::AccumulateOne(KeywordStats& st, const KeywordSessionView& s, std::string_view normalised,
                                std::string_view unchanged) {
    if (s.aol) Inc(st.aolSessions);

    paidIndexes_.clear();
    organicIndexes_.clear();
    const auto take = [&](const KeywordEntry& e) {
        if (!CleanedEquals(e.phrase, normalised) && !CleanedEquals(e.phrase, unchanged)) return;
        (e.paid ? paidIndexes_ : organicIndexes_).push_back(e.hitIndex);
    };
    if (!s.referrals.empty())
        for (const SearchReferral& r : s.referrals)
            take(EntryOfReferral(r));
    else
        for (const KeywordEntry& e : s.entries)
            take(e);
    const std::int64_t paidCount = static_cast<std::int64_t>(paidIndexes_.size());
    const std::int64_t organicCount = static_cast<std::int64_t>(organicIndexes_.size());
    std::sort(paidIndexes_.begin(), paidIndexes_.end());
    std::sort(organicIndexes_.begin(), organicIndexes_.end());

    bool converted = false;
    std::unique_ptr<Action> clone = goalClone_ ? goalClone_->Clone() : nullptr;
    auto* combined = dynamic_cast<ActionCombineActions*>(clone.get());
    LookupCaches& caches = TheLookupCaches();

    bool prevOrganic = false, prevPaid = false;
    std::int32_t latestOrganic = -1, latestPaid = -1;
    std::int64_t hitCount = 0, organicAfter = 0, paidAfter = 0;
    for (std::size_t i = 0; i < s.pageHits.size(); ++i) {
        const SessionPageHit& hit = s.pageHits[i];
        const auto k = static_cast<std::int32_t>(i);
        const bool organicEntry = Holds(organicIndexes_, k);
        const bool paidEntry = Holds(paidIndexes_, k);
        if (organicEntry) latestOrganic = k, latestPaid = -1;
        if (paidEntry) latestOrganic = -1, latestPaid = k;

        if (targetId_ != -1) {
            if (targetIsQuery_) {
                if (hit.post && hit.queryId == targetId_) converted = true;
            } else if (hit.pageId == targetId_ && hit.post == targetIsPost_) {
                converted = true;
            }
        }
        // Only a directory target or a combined goal reads the page's text.
        const auto url = !targetPrefix_.empty() || clone ? caches.pages.Text(hit.pageId)
                                                         : decltype(caches.pages.Text(hit.pageId)){};
        if (!targetPrefix_.empty() && url && StartsWith(*url, targetPrefix_)) converted = true;
        if (clone && url && !url->empty()) {
            if (hit.post && combined) {
                if (hit.queryId != -1)
                    if (const auto q = caches.queries.Text(hit.queryId)) combined->SetVisitorKey(*q);
                combined->SetVisitorNumber(1);
            }
            urlBuffer_.assign(*url);
            clone->Evaluate(urlBuffer_.c_str());
        }

        if (prevOrganic) Inc((organicEntry || paidEntry) ? st.organicRebounds : st.organicContinuations);
        if (prevPaid) Inc((organicEntry || paidEntry) ? st.paidRebounds : st.paidContinuations);
        if (latestOrganic != -1 && latestOrganic != k) ++organicAfter;
        if (latestPaid != -1 && latestPaid != k) ++paidAfter;
        ++hitCount;
        prevOrganic = organicEntry;
        prevPaid = paidEntry;
    }

    if (clone) {
        const auto evaluate = [&](std::int32_t pageId) {
            if (const auto url = caches.pages.Text(pageId)) {
                urlBuffer_.assign(*url);
                clone->Evaluate(urlBuffer_.c_str());
            }
        };
        for (const SessionHitRecord& h : s.hits)
            evaluate(h.pageId);
        for (const SessionPageHit& r : s.requests)
            evaluate(r.pageId);
        if (clone->GetResult() > 0) converted = true;
        clone.reset();
    }
    if (targetId_ != -1 && !converted) converted = SessionReachesTarget(s);
    Inc(st.sessions);

    bool identified = false;
    bool lastFound = false;
    const auto lookUp = [&](std::string_view id) {
        identified = true;
        lastFound = !identities_.insert(id).second;
    };
    if (s.userName.size() > 1) lookUp(s.userName);
    if (s.cookie.size() > 1) lookUp(s.cookie);
    const bool newVisitor = !identified || !lastFound;
    if (newVisitor) Inc(st.visitors);

    if (paidCount > 0) {
        Inc(st.paidSessions);
        if (newVisitor) Inc(st.paidVisitors);
        Inc(st.paidPagesAfterEntry, paidAfter);
    }
    if (organicCount > 0) {
        Inc(st.organicSessions);
        if (newVisitor) Inc(st.organicVisitors);
        Inc(st.organicPagesAfterEntry, organicAfter);
    }
    if (converted) {
        if (paidCount > 0) Inc(st.paidConversions);
        if (organicCount > 0) Inc(st.organicConversions);
    }
    if (organicCount > 0 && paidCount > 0) Inc(st.mixedSessions);
    if (organicCount > 0) Inc(st.organicSessionPages, hitCount);
    if (paidCount > 0) Inc(st.paidSessionPages, hitCount);
    Inc(st.pages, hitCount);
    Inc(st.organicHits, organicCount);
    Inc(st.paidHits, paidCount);
    if (prevPaid) Inc(st.paidRebounds);
    if (prevOrganic) Inc(st.organicRebounds);
}

bool KWOptimizer::SessionReachesTarget(const KeywordSessionView& s) const {
    // A query target is reached by POST hits only, which the page walk has seen already.
    if (targetId_ == -1 || targetIsQuery_) return false;
    for (const SessionHitRecord& h : s.hits)
        if (h.pageId == targetId_) return true;
    for (const SessionPageHit& r : s.requests)
        if (r.pageId == targetId_) return true;
    return false;
}

bool KWOptimizer::MatchConversionTarget(std::int32_t pageId, const std::string& phrase) {
    lastTarget_ = -1;
    if (keywords_.find(phrase) == keywords_.end()) return false;
    if (targetPrefix_.empty()) {
        if (targetId_ != -1 && !targetIsQuery_ && pageId == targetId_) {
            lastTarget_ = 1;
            return true;
        }
        return false;
    }
    const auto url = TheLookupCaches().pages.Text(pageId);
    if (!url) return false;
    if (StartsWith(*url, targetPrefix_)) {
        lastTarget_ = 1;
        return true;
    }
    return false;
}

void KWOptimizer::AddConversion(const std::string& phrase, std::int32_t organic, std::int32_t paid) {
    auto it = keywords_.find(phrase);
    if (it == keywords_.end() || lastTarget_ != 1) return;
    Inc(it->second.organicConversions, organic);
    Inc(it->second.paidConversions, paid);
}

} // namespace quarn
