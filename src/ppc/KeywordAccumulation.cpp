// The phrase statistics of a run: the conversion target chosen among the search-phrase report's
// goal columns, one record per report row, and the conversions of the visitor-report job.
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "goals/Action.h"
#include "goals/ActionCombineActions.h"
#include "goals/ActionDef.h"
#include "platform/Prefetch.h"
#include "ppc/KWOptimizer.h"
#include "reports/AheadTasks.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/LookupCaches.h"
#include "util/WorkBeside.h"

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

void EntryPageSessions::Prefetch(std::int32_t number, int ahead) const {
    if (!root_ || number < 0 || number > root_->GetLastEntryIndex()) return;
    const EntryPage* entry = root_->GetEntryAt(number);
    if (!entry) return;
    if (ahead == 3) {
        PrefetchLine(entry);
        return;
    }
    const ClickPathSession* s = entry->GetSession();
    if (!s) return;
    const char* bytes = reinterpret_cast<const char*>(s);
    if (ahead == 2) {
        for (std::size_t at = 0; at < sizeof(ClickPathSession); at += 64)
            PrefetchLine(bytes + at);
        return;
    }
    PrefetchLine(s->PageHits().data());
    PrefetchLine(s->SearchReferrals().data());
    PrefetchLine(s->Hits().data());
}

void KWOptimizer::SetupConversionTarget(const std::vector<FieldReportsDefinition>& columns) {
    targetId_ = -1;
    ClearKeywords();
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
    const KeywordRow row{phrase, sessions};
    return AccumulateRows(std::span<const KeywordRow>(&row, 1), 1);
}

namespace {

// Phrases are keyed by the bytes the file keeps, so a long phrase finds its stored record.
std::string_view KeyOf(std::string_view phrase) { return phrase.substr(0, kKeywordPhraseWidth); }

} // namespace

void KWOptimizer::TallyRow(KeywordStats& stats, std::string_view phrase,
                           std::span<const std::int32_t> sessions, TallyRoom& room) const {
    room.normalised.assign(KeyOf(phrase));
    std::replace(room.normalised.begin(), room.normalised.end(), ' ', '+');
    room.identities.clear();
    if (!sessions_) return;
    for (const std::int32_t number : sessions)
        if (sessions_->Session(number, room.view))
            AccumulateOne(stats, room.view, room.normalised, phrase, room);
}

namespace {

// The rows as AccumulateRowsOf reads them: the feed's own, or a report's entries read in place.
struct FedRows {
    std::span<const KeywordRow> rows;
    std::size_t size() const { return rows.size(); }
    const KeywordRow& operator[](std::size_t r) const { return rows[r]; }
};
struct ReportRows {
    std::span<const RefererStatMap::value_type> rows;
    std::size_t size() const { return rows.size(); }
    KeywordRow operator[](std::size_t r) const { return {rows[r].first, rows[r].second.sessions.Numbers()}; }
};

} // namespace

bool KWOptimizer::AccumulateRows(std::span<const KeywordRow> rows, int threads) {
    return AccumulateRowsOf(FedRows{rows}, threads);
}

bool KWOptimizer::AccumulateRows(std::span<const RefererStatMap::value_type> rows, int threads) {
    return AccumulateRowsOf(ReportRows{rows}, threads);
}

template <class Rows> bool KWOptimizer::AccumulateRowsOf(const Rows& rows, int threads) {
    if (!paidClicksSeen_) return false;
    const bool cumulative = Cumulative();
    // A row's record starts from the stored one in a cumulative project; two rows share a record
    // only when their phrases agree in the kept bytes, and such rows lie side by side in key order.
    bool shared = false, ascending = true;
    for (std::size_t i = 1; i < rows.size() && !shared; ++i) {
        shared = KeyOf(rows[i - 1].phrase) == KeyOf(rows[i].phrase);
        ascending = ascending && KeyOf(rows[i - 1].phrase) < KeyOf(rows[i].phrase);
    }
    const bool table = sessions_ == &entrySessions_;
    // Rows in key order fed into an empty map (a run's feed) are held flat; any other feed goes
    // into the map, which then takes what was held flat first.
    const bool flat = ascending && !shared && fed_.empty() && keywords_.empty();
    TakeFed();
    // Row r's tally goes straight into its record, made in row order: a map node (neither moves
    // once made), or a flat record, which keeps only the counters (all that the file keeps and
    // all that a fresh tally sets). No second set of records is held beside them.
    if (flat) fed_.reserve(rows.size());
    auto hint = keywords_.end();
    std::vector<KeywordStats*> nodes;
    const auto make = [&](std::size_t r) {
        if (flat) {
            fed_.emplace_back(KeepFedText(KeyOf(rows[r].phrase)), FedCounters{});
            return;
        }
        hint = keywords_.try_emplace(hint, std::string(KeyOf(rows[r].phrase)));
        if (!cumulative) hint->second = KeywordStats{};
        nodes.push_back(&(hint++)->second);
    };
    // Row r into stats, with the rows before end to prefetch.
    const auto tally = [&](std::size_t r, std::size_t end, KeywordStats& stats, TallyRoom& room) {
        // The sessions lie scattered over memory behind a chain of pointers (entry, session, its
        // lists): those of the rows just ahead are asked for a link at a time, so that the reads
        // find them in the cache.
        if (table)
            for (std::size_t ahead = 1; ahead <= 3 && r + ahead < end; ++ahead)
                for (const std::int32_t n : rows[r + ahead].sessions)
                    entrySessions_.Prefetch(n, static_cast<int>(ahead));
        TallyRow(stats, rows[r].phrase, rows[r].sessions, room);
    };
    const auto tallyRecord = [&](std::size_t r, std::size_t end, TallyRoom& room) {
        if (!flat) {
            tally(r, end, *nodes[r], room);
            return;
        }
        KeywordStats stats;
        tally(r, end, stats, room);
        for (int i = 0; i < KeywordStats::kCounterCount; ++i)
            fed_[r].second[static_cast<std::size_t>(i)] = stats.Counter(i);
    };
    if (threads <= 1 || shared || !table || rows.size() < 64) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            make(r);
            tallyRecord(r, rows.size(), room_);
        }
        return true;
    }
    // Every record first; then each stretch tallies its rows' records, which no other touches.
    for (std::size_t r = 0; r < rows.size(); ++r)
        make(r);
    std::vector<std::size_t> weights(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        weights[r] = rows[r].sessions.size() + 1;
    const std::vector<std::size_t> ends = StretchEnds(weights, threads);
    std::deque<TallyRoom> rooms(ends.size());
    {
        std::deque<WorkBeside> beside;
        std::size_t from = 0;
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
            const std::size_t to = ends[k];
            TallyRoom& room = rooms[k];
            beside.emplace_back().Start([&tallyRecord, from, to, &room] {
                for (std::size_t r = from; r < to; ++r)
                    tallyRecord(r, to, room);
            });
            from = to;
        }
        for (std::size_t r = from; r < rows.size(); ++r)
            tallyRecord(r, rows.size(), rooms.back());
        for (WorkBeside& b : beside)
            b.Finish();
    }
    return true;
}

void KWOptimizer::AccumulateOne(KeywordStats& st, const KeywordSessionView& s, std::string_view normalised,
                                std::string_view unchanged, TallyRoom& room) const {
    if (s.aol) Inc(st.aolSessions);

    std::vector<std::int32_t>& paidIndexes = room.paidIndexes;
    std::vector<std::int32_t>& organicIndexes = room.organicIndexes;
    paidIndexes.clear();
    organicIndexes.clear();
    const auto take = [&](const KeywordEntry& e) {
        if (!CleanedEquals(e.phrase, normalised) && !CleanedEquals(e.phrase, unchanged)) return;
        (e.paid ? paidIndexes : organicIndexes).push_back(e.hitIndex);
    };
    if (!s.referrals.empty())
        for (const SearchReferral& r : s.referrals)
            take(EntryOfReferral(r));
    else
        for (const KeywordEntry& e : s.entries)
            take(e);
    const std::int64_t paidCount = static_cast<std::int64_t>(paidIndexes.size());
    const std::int64_t organicCount = static_cast<std::int64_t>(organicIndexes.size());
    std::sort(paidIndexes.begin(), paidIndexes.end());
    std::sort(organicIndexes.begin(), organicIndexes.end());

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
        const bool organicEntry = Holds(organicIndexes, k);
        const bool paidEntry = Holds(paidIndexes, k);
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
            room.urlBuffer.assign(*url);
            clone->Evaluate(room.urlBuffer.c_str());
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
                room.urlBuffer.assign(*url);
                clone->Evaluate(room.urlBuffer.c_str());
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
        lastFound = !room.identities.insert(id).second;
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
    TakeFed();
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
    TakeFed();
    auto it = keywords_.find(phrase);
    if (it == keywords_.end() || lastTarget_ != 1) return;
    Inc(it->second.organicConversions, organic);
    Inc(it->second.paidConversions, paid);
}

} // namespace quarn
