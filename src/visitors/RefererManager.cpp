#include "visitors/RefererManager.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/Messages.h"
#include "util/PercentDecoding.h"
#include "util/PhraseWords.h"
#include "util/SiteContext.h"
#include "util/UrlFunctions.h"
#include "util/WorkBeside.h"
#include "visitors/ShortReferrer.h"

namespace quarn {

namespace {

constexpr std::int32_t kCodeSearchEngine = 1;
constexpr std::int32_t kCodePage = 2;
constexpr std::int32_t kCodeWordSet = 3;
constexpr std::int32_t kCodeExternalReferrers = 4;
constexpr std::int32_t kCodeExternalDetails = 5;
constexpr std::int32_t kCodeReferrerType = 6;
constexpr std::int32_t kCodeEntryPage = 10;
constexpr std::int32_t kCodePhrase = 66;
constexpr std::int32_t kCodeWords = 67;
constexpr std::int32_t kCodeOwnerKey = 74;

bool IsPageCode(std::int32_t c) { return c == kCodePage || c == kCodeEntryPage; }

// The first non-empty value of key in the query (the key counts only at the start of the query
// or right after '&').
bool FindQueryValue(std::string_view query, std::string_view key, std::string_view& value) {
    if (key.empty()) return false;
    std::size_t pos = 0;
    while (pos < query.size()) {
        const std::size_t amp = query.find('&', pos);
        const std::size_t end = amp == std::string_view::npos ? query.size() : amp;
        const std::string_view param = query.substr(pos, end - pos);
        if (param.size() > key.size() + 1 && param[key.size()] == '=' && param.substr(0, key.size()) == key) {
            value = param.substr(key.size() + 1);
            return true;
        }
        pos = end + 1;
    }
    return false;
}

void LowerAndBlankControls(std::string& text, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        char& c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    }
}

void DecodePhrase(std::string& phrase, bool unicodeProject) {
    std::replace(phrase.begin(), phrase.end(), '+', ' ');
    if (!unicodeProject) {
        UnescapeUrl(phrase);
        LowerAndBlankControls(phrase);
        return;
    }
    // Escaped multi-byte characters stay escaped, for the views to draw them; the rest is decoded.
    std::vector<EscapedSegment> segments;
    if (!SplitEscapedText(phrase, segments, true)) {
        LowerAndBlankControls(phrase);
        return;
    }
    phrase.clear();
    for (EscapedSegment& s : segments) {
        if (s.kind == kPlainSegment) {
            UnescapeUrl(s.text);
            LowerAndBlankControls(s.text);
        }
        phrase += s.text;
    }
}

// Sorts and drops repeats, so that a word or word set counts once per referral.
void Distinct(std::vector<std::string>& texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

} // namespace

bool ExtractSearchPhrase(std::string_view query, const SearchEngineDef& engine, bool unicodeProject,
                         std::string& phrase) {
    for (const std::string* key : {&engine.param1, &engine.param2, &engine.param3, &engine.param4}) {
        std::string_view value;
        if (!FindQueryValue(query, *key, value)) continue;
        phrase.assign(value);
        DecodePhrase(phrase, unicodeProject);
        CollapseSpaces(phrase);
        if (!phrase.empty()) return true;
    }
    phrase.clear();
    return false;
}

void AssignReferrerSources(ReportTask& task, const RefererStatistics& stats) {
    task.source1 = task.source2 = nullptr;
    task.source3Counters = nullptr;
    task.source3EntryNoReferrer = task.source3EntryInternal = nullptr;
    const auto& codes = task.fieldCodes;
    std::size_t first = 0;
    if (!codes.empty() && codes[0] == kCodeOwnerKey) first = 1;
    const auto code = [&](std::size_t i) { return first + i < codes.size() ? codes[first + i] : -1; };
    const std::int32_t c0 = code(0), c1 = code(1);
    switch (task.kind) {
    case kReportKindKeyRowsPages:
        task.source1 = &stats.pages;
        break;
    case kReportKindKeyRows:
        if (c0 == kCodeWordSet)
            task.source1 = &stats.wordSets;
        else if (c0 == kCodePhrase)
            task.source1 = &stats.phrases;
        else if (c0 == kCodeWords)
            task.source1 = &stats.words;
        else if (c0 == kCodeExternalReferrers)
            task.source1 = &stats.externalReferrers;
        break;
    case kReportKindReferrerTypes:
        if (c0 == kCodeReferrerType) task.source3Counters = &stats.typeCounters;
        break;
    case kReportKindEntryPages:
        task.source1 = &stats.pages;
        task.source2 = &stats.externalReferrers;
        task.source3EntryNoReferrer = &stats.entryNoReferrer;
        task.source3EntryInternal = &stats.entryInternal;
        break;
    case kReportKindTwoLevel:
        if (c0 == kCodeSearchEngine && (IsPageCode(c1) || c1 == kCodePhrase))
            task.source1 = &stats.engineByPage;
        else if (IsPageCode(c0) && c1 == kCodePhrase)
            task.source1 = &stats.pages;
        else if (c0 == kCodeExternalReferrers && (c1 == kCodeExternalDetails || c1 == kCodePage))
            task.source1 = &stats.externalReferrers;
        else if (IsPageCode(c0) && c1 == kCodeWordSet)
            task.source1 = &stats.pageByWordSet;
        else if (c0 == kCodeWordSet && IsPageCode(c1))
            task.source1 = &stats.wordSets;
        break;
    case kReportKindPagesByEngine:
        task.source1 = &stats.engineByPage;
        task.source2 = &stats.pages;
        break;
    default:
        break;
    }
}

RefererManager::RefererManager(std::filesystem::path projectFolder,
                               const ReportDefinitionMap& reportDefinitions, std::filesystem::path dataFolder,
                               RefererDocument& document)
    : projectFolder_(std::move(projectFolder)), reportDefinitions_(reportDefinitions),
      dataFolder_(std::move(dataFolder)), document_(document), wordSetMinimum_(document.WordSetMinimum()) {}

// Splits the phrases handed to it on a thread of its own, in the order handed. Without a thread
// it splits nothing: the splits are then made when they are asked for.
class RefererManager::PhraseSplitter {
  public:
    PhraseSplitter() {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
        }
    }
    ~PhraseSplitter() { Join(); }
    PhraseSplitter(const PhraseSplitter&) = delete;
    PhraseSplitter& operator=(const PhraseSplitter&) = delete;

    // The text must stay valid and unchanged until Take.
    void Add(std::string_view phrase) {
        if (!thread_.joinable()) return;
        pending_.push_back(phrase);
        if (pending_.size() >= 64) Flush();
    }
    // Waits for the phrases handed so far; false when they are not the first count phrases'
    // splits (no thread, a failure or a phrase missed).
    bool Take(std::size_t count, PhraseSplits& words, PhraseSplits& sets) {
        if (!thread_.joinable()) return false;
        Flush();
        Join();
        if (failed_ || words_.start.size() != count + 1) return false;
        words = std::move(words_);
        sets = std::move(sets_);
        return true;
    }

  private:
    void Flush() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.insert(queue_.end(), pending_.begin(), pending_.end());
        }
        pending_.clear();
        ready_.notify_one();
    }
    void Join() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }
    void Run() {
        std::vector<std::string_view> batch;
        std::vector<std::string> scratch;
        try {
            for (;;) {
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ready_.wait(lock, [this] { return !queue_.empty() || closed_; });
                    batch.swap(queue_);
                    if (batch.empty()) return; // closed, and nothing more to split
                }
                for (const std::string_view phrase : batch) {
                    words_.Add(phrase, false, scratch);
                    sets_.Add(phrase, true, scratch);
                }
                batch.clear();
            }
        } catch (...) {
            failed_ = true;
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::string_view> queue_; // under mutex_
    bool closed_ = false;                 // under mutex_
    std::vector<std::string_view> pending_;
    PhraseSplits words_, sets_;
    bool failed_ = false;
};

RefererManager::~RefererManager() = default;

void RefererManager::PhraseSplits::Add(std::string_view phrase, bool wordSets,
                                       std::vector<std::string>& scratch) {
    // Each text once per phrase, so that a referral counts it once.
    scratch.clear();
    if (wordSets)
        BuildWordSets(phrase, scratch);
    else
        ExtractKeywordList(phrase, scratch);
    Distinct(scratch);
    for (const std::string& t : scratch)
        of.push_back(ids->Number(t));
    start.push_back(static_cast<std::uint32_t>(of.size()));
}

void RefererManager::TakeSplits() {
    wordSplits_.reset();
    setSplits_.reset();
    if (!splitter_) return;
    auto words = std::make_unique<PhraseSplits>(), sets = std::make_unique<PhraseSplits>();
    if (splitter_->Take(phraseIds_.Size(), *words, *sets)) {
        wordSplits_ = std::move(words);
        setSplits_ = std::move(sets);
    }
    splitter_.reset();
}

RefererManager::PhraseSplits RefererManager::TakeOrSplit(std::unique_ptr<PhraseSplits>& taken,
                                                         bool wordSets) const {
    if (taken) {
        PhraseSplits splits = std::move(*taken);
        taken.reset();
        return splits;
    }
    PhraseSplits splits;
    std::vector<std::string> scratch;
    for (std::size_t p = 0; p < phraseIds_.Size(); ++p)
        splits.Add(*phraseIds_.Text(static_cast<std::int32_t>(p)), wordSets, scratch);
    return splits;
}

void RefererManager::SetSearchEngines(SearchEngineDef* engines, int count) {
    engines_ = count > 0 ? engines : nullptr;
    engineCount_ = engines_ ? count : 0;
    matcher_.Build(engines_, engineCount_);
    tallies_.assign(static_cast<std::size_t>(engineCount_), EngineTally{});
    engineStats_.assign(static_cast<std::size_t>(engineCount_), nullptr);
}

RefererManager::MapNeeds RefererManager::NeedsOf(const std::vector<ReportTask>& tasks,
                                                 const RefererStatistics& stats) {
    // From the sources each task was given: a two-level report reads its source's sub-maps, a
    // key-row report only the entries. A phrase's pages have no reader among the reports.
    MapNeeds needs;
    needs.phrasePages = needs.pagePhrases = needs.pageEngines = needs.words = needs.wordSets =
        needs.wordSetPages = needs.pageByWordSet = false;
    for (const ReportTask& task : tasks) {
        const bool twoLevel = task.kind == kReportKindTwoLevel;
        for (const RefererStatMap* source : {task.source1, task.source2}) {
            if (source == &stats.pages && twoLevel) needs.pagePhrases = true;
            if (source == &stats.words) needs.words = true;
            if (source == &stats.wordSets) needs.wordSets = true;
            if (source == &stats.wordSets && twoLevel) needs.wordSetPages = true;
            if (source == &stats.pageByWordSet) needs.pageByWordSet = true;
        }
        if (task.kind == kReportKindPagesByEngine) needs.pageEngines = true;
    }
    return needs;
}

bool RefererManager::SetupReferrerReports(std::vector<ReportTask>& tasks, std::string_view title) {
    for (ReportTask& task : tasks)
        AssignReferrerSources(task, stats_);
    engine_ = document_.MakeReferrerReportEngine(title, document_.RunStorePath());
    if (!engine_) return false;
    needs_ = NeedsOf(tasks, stats_);
    engine_->SetClickPathStore(clickPathStorePath_);
    engine_->SetOutputFolder(projectFolder_);
    engine_->SetEntryTable(entryTable_);
    if (std::any_of(tasks.begin(), tasks.end(),
                    [](const ReportTask& t) { return t.kind == kReportKindReferrerTypes; }))
        engine_->SetSessionReferrerTypes(&stats_.referrerTypes);
    engine_->SetReportTasks(tasks);
    engine_->SetSourceTable(engines_, engineCount_);
    return true;
}

namespace {

// A (key, sub-key, session) triple of the scan's numbered tallies.
struct Triple {
    std::int32_t key;
    std::int32_t sub;
    std::int32_t session;
};

// Groups triples by key, then by sub-key: for each key that occurs, begin(key, distinct
// sub-keys), then emit(key, sub, SubStat) in ascending sub-key with the count and the ascending
// sessions. Two stable counting passes, by sub-key and then by key, leave each key's packed
// (sub, session) numbers in ascending sub-key and each sub-key's run in the order given, where
// the sessions mostly ascend already: only a run out of order is sorted. (A key of a few
// engines holds most of the triples: sorting its run whole was the longest part.)
template <class Begin, class Emit>
void GroupTriples(const std::vector<Triple>& triples, std::size_t keyCount, Begin begin, Emit emit) {
    std::size_t subCount = 0;
    bool negative = false;
    for (const Triple& t : triples) {
        negative |= t.sub < 0;
        subCount = std::max(subCount, static_cast<std::size_t>(t.sub) + 1);
    }
    std::vector<std::uint32_t> bySub; // the triples' places in ascending sub-key, stable
    if (!negative) {
        std::vector<std::uint32_t> subFill(subCount + 1, 0);
        for (const Triple& t : triples)
            ++subFill[static_cast<std::size_t>(t.sub) + 1];
        for (std::size_t s = 0; s < subCount; ++s)
            subFill[s + 1] += subFill[s];
        bySub.resize(triples.size());
        for (std::size_t i = 0; i < triples.size(); ++i)
            bySub[subFill[static_cast<std::size_t>(triples[i].sub)]++] = static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t> start(keyCount + 1, 0);
    for (const Triple& t : triples)
        ++start[static_cast<std::size_t>(t.key) + 1];
    for (std::size_t k = 0; k < keyCount; ++k)
        start[k + 1] += start[k];
    std::vector<std::uint64_t> packed(triples.size());
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        const auto put = [&](const Triple& t) {
            packed[fill[static_cast<std::size_t>(t.key)]++] =
                (std::uint64_t{static_cast<std::uint32_t>(t.sub)} << 32) |
                (static_cast<std::uint32_t>(t.session) ^ 0x80000000u); // signed order
        };
        if (negative)
            for (const Triple& t : triples)
                put(t);
        else
            for (const std::uint32_t i : bySub)
                put(triples[i]);
        std::vector<std::uint32_t>().swap(bySub);
    }
    const auto subOf = [](std::uint64_t v) { return static_cast<std::int32_t>(v >> 32); };
    const auto sessionOf = [](std::uint64_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) ^ 0x80000000u);
    };
    for (std::size_t k = 0; k < keyCount; ++k) {
        const auto first = packed.begin() + start[k], last = packed.begin() + start[k + 1];
        if (first == last) continue;
        if (negative) {
            std::sort(first, last);
        } else {
            for (auto run = first; run != last;) {
                const std::int32_t sub = subOf(*run);
                auto runEnd = run + 1;
                bool sorted = true;
                for (; runEnd != last && subOf(*runEnd) == sub; ++runEnd)
                    sorted &= *(runEnd - 1) <= *runEnd;
                if (!sorted) std::sort(run, runEnd);
                run = runEnd;
            }
        }
        std::size_t distinct = 1;
        for (auto it = first + 1; it != last; ++it)
            distinct += subOf(*it) != subOf(*(it - 1));
        const auto key = static_cast<std::int32_t>(k);
        begin(key, distinct);
        for (auto it = first; it != last;) {
            const std::int32_t sub = subOf(*it);
            auto runEnd = it + 1;
            std::size_t sessions = 1;
            for (; runEnd != last && subOf(*runEnd) == sub; ++runEnd)
                sessions += *runEnd != *(runEnd - 1);
            SubStat stat;
            stat.count = static_cast<std::int32_t>(runEnd - it);
            stat.sessions.Reserve(sessions); // one allocation per entry
            for (auto at = it; at != runEnd; ++at)
                if (at == it || *at != *(at - 1)) stat.sessions.AppendUnordered(sessionOf(*at));
            emit(key, sub, std::move(stat));
            it = runEnd;
        }
    }
}

void SortVisitsByTime(std::vector<RefererVisit>& visits) {
    const auto earlier = [](const RefererVisit& a, const RefererVisit& b) { return a.time < b.time; };
    if (std::is_sorted(visits.begin(), visits.end(), earlier)) return; // a log is mostly in time order
    std::stable_sort(visits.begin(), visits.end(), earlier);
}

// Runs work(part) for part 0 .. parts - 1, the first on the caller's thread and the others on
// threads of their own; returns once all are done, throwing the first failure.
template <class Work> void InParts(int parts, const Work& work) {
    std::vector<std::unique_ptr<WorkBeside>> beside;
    std::exception_ptr failure;
    try {
        for (int part = 1; part < parts; ++part) {
            beside.push_back(std::make_unique<WorkBeside>());
            beside.back()->Start([&work, part] { work(part); });
        }
        work(0);
    } catch (...) {
        failure = std::current_exception();
    }
    for (const auto& b : beside)
        try {
            b->Finish();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    if (failure) std::rethrow_exception(failure);
}

// What completing an entry weighs beside its visits, counted in visits: its own allocation.
constexpr std::size_t kEntryWeight = 16;

// Runs work(begin, end) over `parts` stretches of [0, count) that weigh about the same (weight(i)
// of item i), each on a thread of its own but the first.
template <class Weight, class Work>
void InStretches(std::size_t count, int parts, const Weight& weight, const Work& work) {
    if (parts <= 1 || count < static_cast<std::size_t>(parts) * 64) {
        work(std::size_t{0}, count);
        return;
    }
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += weight(i);
    std::vector<std::size_t> ends;
    std::size_t sum = 0;
    for (std::size_t i = 0; i < count && ends.size() + 1 < static_cast<std::size_t>(parts); ++i) {
        sum += weight(i);
        if (sum * static_cast<std::size_t>(parts) >= total * (ends.size() + 1)) ends.push_back(i + 1);
    }
    ends.push_back(count);
    InParts(static_cast<int>(ends.size()), [&](int part) {
        const auto k = static_cast<std::size_t>(part);
        work(k == 0 ? 0 : ends[k - 1], ends[k]);
    });
}

} // namespace

void RefererManager::AnalyseReferrer(std::int32_t referrerId, std::string_view referrer,
                                     ReferrerSession& session, std::int32_t sessionIndex, bool firstPage,
                                     const ReferrerPageHit& hit, std::int32_t pageIndex,
                                     std::int32_t /*mode*/, bool external, bool /*hasPaidClickRecords*/) {
    keyText_ = {};
    hostText_ = {};
    lastEngine_ = -1;
    dirty_ = true;

    NoteCookies(sessionIndex, session.AcceptsCookies());
    const bool none = referrer.empty() || referrer == "-";
    std::int32_t type;
    if (none) {
        type = kReferrerNone;
    } else if (!external) {
        type = kReferrerInternal;
    } else {
        const OutsideReferrer& analysis = OutsideAnalysis(referrerId, referrer);
        if (analysis.engine >= 0) {
            type = kReferrerSearchEngine;
            AnalyseSearchReferral(analysis, referrer, session, sessionIndex, hit, pageIndex);
        } else {
            type = kReferrerExternal;
            AnalyseExternalSite(analysis, sessionIndex, hit);
        }
    }

    if (!firstPage) return;
    NoteType(sessionIndex, type);
    if (type == kReferrerInternal || type == kReferrerNone)
        firstEntries_.push_back({PageId(), sessionIndex, type == kReferrerInternal});
}

namespace {

// Numbers beyond these (from a damaged store) are analysed afresh instead of growing the tables.
constexpr std::int32_t kNumberedLimit = 1 << 24;

template <class T> T* NumberedSlot(std::vector<T>& table, std::int32_t number, const T& fresh) {
    if (number < 0 || number >= kNumberedLimit) return nullptr;
    const auto i = static_cast<std::size_t>(number);
    if (i >= table.size()) table.resize(std::max(i + 1, table.size() * 2), fresh);
    return &table[i];
}

} // namespace

std::int32_t RefererManager::PageId() {
    if (pageId_ >= 0) return pageId_;
    std::int32_t* known = NumberedSlot(pageNumbers_, pageKey_, std::int32_t{-1});
    if (known && *known >= 0) return pageId_ = *known;
    pageId_ = pageIds_.Number(page_);
    if (known) *known = pageId_;
    return pageId_;
}

const RefererManager::OutsideReferrer& RefererManager::OutsideAnalysis(std::int32_t referrerId,
                                                                       std::string_view referrer) {
    OutsideReferrer* slot = NumberedSlot(outsideReferrers_, referrerId, OutsideReferrer{});
    if (!slot)
        slot = &unnumbered_;
    else if (slot->data == referrer.data() && slot->size == referrer.size())
        return *slot;
    *slot = OutsideReferrer{};
    AnalyseOutside(referrer, *slot);
    slot->data = referrer.data();
    slot->size = referrer.size();
    return *slot;
}

void RefererManager::AnalyseOutside(std::string_view referrer, OutsideReferrer& out) {
    // The key text lives in the dictionary that numbered it, else among the kept texts.
    const auto keep = [this](const TextDictionary& ids, std::int32_t number, std::string_view text) {
        if (const auto kept = ids.Text(number)) return *kept;
        const auto kept = keptTexts_.Text(keptTexts_.Number(text));
        return kept ? *kept : std::string_view{};
    };
    const ReferrerParts parts = SplitReferrer(referrer);
    out.engine = matcher_.Match(referrer, parts);
    if (out.engine < 0) {
        if (ShortReferrer(referrer, shortReferrer_)) {
            out.key = siteIds_.Number(shortReferrer_);
            out.detail = detailIds_.Number(referrer);
            out.keyText = keep(siteIds_, out.key, shortReferrer_);
        }
        return;
    }
    const SearchEngineDef& def = engines_[out.engine];
    out.host = hostIds_.Number(referrer.substr(parts.hostBegin, parts.hostEnd - parts.hostBegin));
    const std::string_view query = parts.queryBegin == std::string_view::npos
                                       ? std::string_view{}
                                       : referrer.substr(parts.queryBegin, parts.queryEnd - parts.queryBegin);
    if (!ExtractSearchPhrase(query, def, CurrentSite().unicodeCharset, phrase_)) {
        if (ShortReferrer(referrer, shortReferrer_)) out.keyText = keep(keptTexts_, -1, shortReferrer_);
        return;
    }
    out.phrase = true;
    const std::size_t phrases = phraseIds_.Size();
    out.key = phraseIds_.Number(phrase_);
    if (phraseIds_.Size() > phrases) {
        // A new phrase: its words and word sets are split beside the scan.
        if (!splitter_) splitter_ = std::make_unique<PhraseSplitter>();
        splitter_->Add(*phraseIds_.Text(out.key));
    }
    out.keyText = keep(phraseIds_, out.key, phrase_);
}

void RefererManager::NoteType(std::int32_t session, std::int32_t type) {
    // A session has one type: its first counted page's; the counters count sessions so.
    constexpr std::int32_t kTableLimit = 1 << 26;
    if (session >= 0 && session < kTableLimit) {
        const auto i = static_cast<std::size_t>(session);
        if (i >= sessionTypes_.size())
            sessionTypes_.resize(std::max(i + 1, sessionTypes_.size() * 2), std::int8_t{-1});
        if (sessionTypes_[i] >= 0) return;
        sessionTypes_[i] = static_cast<std::int8_t>(type);
        ++stats_.typeCounters[static_cast<std::size_t>(type)];
        return;
    }
    if (otherTypes_.try_emplace(session, type).second) ++stats_.typeCounters[static_cast<std::size_t>(type)];
}

void RefererManager::AnalyseSearchReferral(const OutsideReferrer& analysis, std::string_view referrer,
                                           ReferrerSession& session, std::int32_t sessionIndex,
                                           const ReferrerPageHit& hit, std::int32_t pageIndex) {
    const int engine = analysis.engine;
    const SearchEngineDef& def = engines_[engine];
    lastEngine_ = engine;
    hostText_ = *hostIds_.Text(analysis.host);

    EngineTally& tally = tallies_[static_cast<std::size_t>(engine)];
    ++tally.counter;
    tally.sessions.Add(sessionIndex);
    const auto hostId = static_cast<std::size_t>(analysis.host);
    if (hostId >= tally.hostCounts.size()) tally.hostCounts.resize(hostId + 1, 0);
    ++tally.hostCounts[hostId];

    keyText_ = analysis.keyText;
    outside_.push_back({engine, PageId(), analysis.phrase ? analysis.key : -1, -1, sessionIndex, hit.time});
    if (!analysis.phrase || !keepSearchReferrals_) return;
    std::string_view* plus = NumberedSlot(plusPhrases_, analysis.key, std::string_view{});
    EngineReferral r;
    r.phraseKey = analysis.key;
    if (!plus) {
        plusScratch_.assign(analysis.keyText);
        std::replace(plusScratch_.begin(), plusScratch_.end(), ' ', '+');
        r.phrase = plusScratch_;
        r.phraseKey = -1; // not kept past the call
    } else {
        if (plus->data() == nullptr) {
            std::string& text = plusTexts_.emplace_back(analysis.keyText);
            std::replace(text.begin(), text.end(), ' ', '+');
            *plus = text;
        }
        r.phrase = *plus;
    }
    r.referrer = referrer;
    r.engineName = def.name;
    r.paid = hit.paid ? 1 : 0;
    r.pageIndex = pageIndex;
    r.engineIndex = engine;
    session.AddSearchReferral(r);
}

void RefererManager::AnalyseExternalSite(const OutsideReferrer& analysis, std::int32_t sessionIndex,
                                         const ReferrerPageHit& hit) {
    keyText_ = analysis.keyText;
    outside_.push_back({-1, PageId(), analysis.key, analysis.detail, sessionIndex, hit.time});
}

void RefererManager::FlushEngineStatistics() {
    for (int i = 0; i < engineCount_; ++i) {
        EngineTally& tally = tallies_[static_cast<std::size_t>(i)];
        SearchEngineDef& def = engines_[i];
        def.counter += tally.counter;
        def.ids.AppendUnordered(tally.sessions);
        def.ids.Normalize();
        for (std::size_t h = 0; h < tally.hostCounts.size(); ++h)
            if (tally.hostCounts[h] > 0)
                def.texts[std::string(*hostIds_.Text(static_cast<std::int32_t>(h)))] += tally.hostCounts[h];
        tally = EngineTally{};
    }
}

void RefererManager::NoteCookies(std::int32_t session, bool acceptsCookies) {
    if (session < 0) return;
    const auto i = static_cast<std::size_t>(session);
    if (i >= sessionCookies_.size())
        sessionCookies_.resize(std::max(i + 1, sessionCookies_.size() * 2), false);
    if (acceptsCookies) sessionCookies_[i] = true;
}

std::int32_t RefererManager::CookieSessions(const SessionSet& sessions) const {
    std::int32_t n = 0;
    for (std::int32_t s : sessions)
        if (static_cast<std::size_t>(s) < sessionCookies_.size() &&
            sessionCookies_[static_cast<std::size_t>(s)])
            ++n;
    return n;
}

const RefererStatistics& RefererManager::Statistics() const {
    if (released_ || partial_) {
        // The completion only rebuilds the mutable maps from the tallies the scan kept.
        auto& self = const_cast<RefererManager&>(*this);
        released_ = partial_ = false;
        self.CompleteStatistics();
        self.PruneWordSets();
    } else if (dirty_) {
        BuildScanMaps(false, nullptr, MapNeeds{});
    }
    return stats_;
}

RefererStatistics RefererManager::ReleaseStatistics() {
    RefererStatistics released = std::move(stats_);
    stats_ = RefererStatistics{};
    // The type counters are counted during the scan, not rebuilt from the tallies.
    stats_.typeCounters = released.typeCounters;
    released_ = true;
    dirty_ = partial_ = false;
    return released;
}

namespace {

// A dictionary's numbers in the byte order of their texts (by rank), and each number's rank:
// the maps take their keys in that order, so that each is filled by appending.
struct TextOrder {
    const TextDictionary* ids = nullptr;
    std::vector<std::int32_t> numbers; // by rank
    std::vector<std::int32_t> ranks;   // by number
    std::string_view Text(std::int32_t rank) const {
        return *ids->Text(numbers[static_cast<std::size_t>(rank)]);
    }
    std::int32_t Rank(std::int32_t number) const { return ranks[static_cast<std::size_t>(number)]; }
    std::size_t Size() const { return numbers.size(); }
};

// Below this many texts a dictionary is sorted on one thread; above it in at most
// kMostSortParts stretches (the merges of more would take about what their sorts save).
constexpr std::size_t kTextsSortedInParts = 32768;
constexpr int kMostSortParts = 4;

// parts: with more than one (and many texts), stretches of the texts are sorted side by side
// and then merged in pairs, side by side too. No two entries are equal (each has its own
// number), so the order is the one a single sort gives.
TextOrder OrderByText(const TextDictionary& ids, int parts = 1) {
    TextOrder order;
    order.ids = &ids;
    const std::size_t n = ids.Size();
    // Each text beside its number, so that the sort reads no table aside.
    using Entry = std::pair<std::string_view, std::int32_t>;
    std::vector<Entry> texts(n);
    for (std::size_t i = 0; i < n; ++i)
        texts[i] = {*ids.Text(static_cast<std::int32_t>(i)), static_cast<std::int32_t>(i)};
    if (parts <= 1 || n < kTextsSortedInParts) {
        std::sort(texts.begin(), texts.end());
    } else {
        const auto count = static_cast<std::size_t>(parts);
        std::vector<std::size_t> ends(count + 1, 0);
        for (std::size_t k = 1; k <= count; ++k)
            ends[k] = n * k / count;
        const auto at = [&](std::size_t k) { return texts.begin() + static_cast<std::ptrdiff_t>(ends[k]); };
        InParts(parts, [&](int part) {
            const auto k = static_cast<std::size_t>(part);
            std::sort(at(k), at(k + 1));
        });
        // Merging stretch k with stretch k + width makes one of twice the width at k.
        for (std::size_t width = 1; width < count; width *= 2) {
            std::vector<std::size_t> firsts;
            for (std::size_t k = 0; k + width < count; k += 2 * width)
                firsts.push_back(k);
            InParts(static_cast<int>(firsts.size()), [&](int m) {
                const std::size_t k = firsts[static_cast<std::size_t>(m)];
                std::inplace_merge(at(k), at(k + width), at(std::min(k + 2 * width, count)));
            });
        }
    }
    order.numbers.resize(n);
    for (std::size_t r = 0; r < n; ++r)
        order.numbers[r] = texts[r].second;
    order.ranks.resize(n);
    for (std::size_t r = 0; r < n; ++r)
        order.ranks[static_cast<std::size_t>(order.numbers[r])] = static_cast<std::int32_t>(r);
    return order;
}

} // namespace

void RefererManager::BuildScanMaps(bool complete, WorkBeside* lane, const MapNeeds& needs, int parts) const {
    dirty_ = false;
    const std::size_t pageCount = pageIds_.Size(), phraseCount = phraseIds_.Size(),
                      siteCount = siteIds_.Size();
    const TextOrder pageOrder = OrderByText(pageIds_);
    // The entry pages and the referrer types read nothing else of this call: with a lane they
    // are filled on a thread of their own from here on.
    const auto entriesAndTypes = [&] {
        std::vector<Triple> entries;
        entries.reserve(firstEntries_.size());
        for (const FirstEntry& e : firstEntries_)
            entries.push_back({pageOrder.Rank(e.page), e.internal ? 1 : 0, e.session});
        stats_.entryInternal.clear();
        stats_.entryNoReferrer.clear();
        GroupTriples(
            entries, pageCount, [](std::int32_t, std::size_t) {},
            [&](std::int32_t page, std::int32_t internal, SubStat&& sub) {
                (internal ? stats_.entryInternal : stats_.entryNoReferrer)
                    .AppendKept(pageOrder.Text(page), std::move(sub));
            });

        stats_.referrerTypes.clear();
        stats_.referrerTypes.reserve(otherTypes_.size() + sessionTypes_.size() / 2);
        for (std::size_t i = 0; i < sessionTypes_.size(); ++i)
            if (sessionTypes_[i] >= 0)
                stats_.referrerTypes.emplace(static_cast<std::int32_t>(i), sessionTypes_[i]);
        for (const auto& [session, type] : otherTypes_)
            stats_.referrerTypes.emplace(session, type);
    };
    WorkBeside entryLane;
    if (lane) entryLane.Start(entriesAndTypes);
    TextOrder phraseOrder, siteOrder;
    if (parts > 1) {
        WorkBeside sites;
        sites.Start([&] { siteOrder = OrderByText(siteIds_); });
        phraseOrder = OrderByText(phraseIds_, std::min(parts, kMostSortParts));
        sites.Finish();
    } else {
        phraseOrder = OrderByText(phraseIds_);
        siteOrder = OrderByText(siteIds_);
    }
    // Engines of one name share their entry: an engine counts under its name's place among the
    // distinct names.
    std::vector<std::string_view> names;
    for (int e = 0; e < engineCount_; ++e)
        names.emplace_back(engines_[e].name);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::int32_t> nameOf(static_cast<std::size_t>(engineCount_));
    for (int e = 0; e < engineCount_; ++e)
        nameOf[static_cast<std::size_t>(e)] = static_cast<std::int32_t>(
            std::lower_bound(names.begin(), names.end(), std::string_view(engines_[e].name)) - names.begin());
    const std::size_t nameCount = names.size();

    // The visits of pages, phrases, engines and sites, in the order the scan met them, written
    // straight into the entries of the maps.
    std::vector<RefererStat*> pages(pageCount, nullptr), phrases(phraseCount, nullptr),
        engines(nameCount, nullptr), sites(siteCount, nullptr);
    stats_.pages.clear();
    stats_.phrases.clear();
    stats_.engineByPage.clear();
    stats_.externalReferrers.clear();
    // The sub-keys of the triples are ranks, so that each entry's sub-map is filled in key order.
    std::vector<Triple> phrasePage, enginePage, enginePhrase, sitePage, siteDetail;
    {
        // Every visit list gets its room at once: growing lists by doubling leaves the heap
        // full of freed pieces.
        std::vector<std::uint32_t> pageN(pageCount, 0), phraseN(phraseCount, 0), engineN(nameCount, 0),
            siteN(siteCount, 0);
        std::size_t search = 0, withPhrase = 0, withSite = 0;
        for (const OutsideVisit& v : outside_) {
            ++pageN[static_cast<std::size_t>(v.page)];
            if (v.engine >= 0) {
                ++search;
                ++engineN[static_cast<std::size_t>(nameOf[static_cast<std::size_t>(v.engine)])];
                if (v.key >= 0) ++withPhrase, ++phraseN[static_cast<std::size_t>(v.key)];
            } else if (v.key >= 0) {
                ++withSite, ++siteN[static_cast<std::size_t>(v.key)];
            }
        }
        // The entries in key order; a number without visits has none.
        const auto make = [&](RefererStatMap& map, std::vector<RefererStat*>& stats,
                              const std::vector<std::uint32_t>& n, const auto& numberAt, const auto& textAt) {
            map.reserve(n.size() - static_cast<std::size_t>(std::count(n.begin(), n.end(), 0u)));
            for (std::size_t r = 0; r < n.size(); ++r) {
                const auto i = static_cast<std::size_t>(numberAt(r));
                if (n[i] == 0) continue;
                stats[i] = &map.AppendKept(textAt(r));
                stats[i]->visits.reserve(n[i]);
            }
        };
        const auto byText = [&](RefererStatMap& map, std::vector<RefererStat*>& stats, const TextOrder& order,
                                const std::vector<std::uint32_t>& n) {
            make(
                map, stats, n, [&](std::size_t r) { return order.numbers[r]; },
                [&](std::size_t r) { return order.Text(static_cast<std::int32_t>(r)); });
        };
        byText(stats_.pages, pages, pageOrder, pageN);
        byText(stats_.phrases, phrases, phraseOrder, phraseN);
        make(
            stats_.engineByPage, engines, engineN, [](std::size_t r) { return r; },
            [&](std::size_t r) { return names[r]; });
        byText(stats_.externalReferrers, sites, siteOrder, siteN);
        phrasePage.reserve(withPhrase);
        enginePhrase.reserve(withPhrase);
        enginePage.reserve(search);
        sitePage.reserve(withSite);
        siteDetail.reserve(withSite);
    }
    // The pages' side and the rest fill entries and lists of their own, each in visit order:
    // with a lane the rest is filled on a thread of its own meanwhile.
    // Four fills, each of lists no other touches and each in visit order: with a lane they run
    // side by side.
    const auto fillPages = [&] {
        for (const OutsideVisit& v : outside_) {
            RefererStat& page = *pages[static_cast<std::size_t>(v.page)];
            page.AddVisit(v.session, v.time);
            if (v.engine >= 0) ++page.entryCounter;
        }
    };
    const auto fillPageTriples = [&] {
        for (const OutsideVisit& v : outside_) {
            if (v.engine < 0) continue;
            const std::int32_t pageRank = pageOrder.Rank(v.page);
            enginePage.push_back({nameOf[static_cast<std::size_t>(v.engine)], pageRank, v.session});
            if (v.key >= 0) phrasePage.push_back({v.key, pageRank, v.session});
        }
    };
    const auto fillEngines = [&] {
        for (const OutsideVisit& v : outside_) {
            if (v.engine < 0) continue;
            const std::int32_t name = nameOf[static_cast<std::size_t>(v.engine)];
            engines[static_cast<std::size_t>(name)]->AddVisit(v.session, v.time);
            if (v.key < 0) continue;
            phrases[static_cast<std::size_t>(v.key)]->AddVisit(v.session, v.time);
            enginePhrase.push_back({name, phraseOrder.Rank(v.key), v.session});
        }
    };
    const auto fillSites = [&] {
        for (const OutsideVisit& v : outside_) {
            if (v.engine >= 0 || v.key < 0) continue;
            sites[static_cast<std::size_t>(v.key)]->AddVisit(v.session, v.time);
            sitePage.push_back({v.key, pageOrder.Rank(v.page), v.session});
            siteDetail.push_back({v.key, v.detail, v.session});
        }
    };
    if (lane) {
        InParts(4, [&](int part) {
            switch (part) {
            case 0:
                fillPages();
                break;
            case 1:
                fillPageTriples();
                break;
            case 2:
                fillEngines();
                break;
            default:
                fillSites();
                break;
            }
        });
    } else {
        fillPages();
        fillPageTriples();
        fillEngines();
        fillSites();
    }

    // The page side of the phrases (a page's phrases: the same counts and sessions, seen from
    // the page), the engines' phrases and the sites' details: each fills maps no other part
    // touches, so that they may be filled on the lane beside.
    const auto pageOfRank = [&](std::int32_t rank) {
        return pages[static_cast<std::size_t>(pageOrder.numbers[static_cast<std::size_t>(rank)])];
    };
    const auto pagePhrases = [&](std::vector<Triple>& triples) {
        for (Triple& t : triples)
            t = {t.sub, phraseOrder.Rank(t.key), t.session};
        GroupTriples(
            triples, pageCount,
            [&](std::int32_t page, std::size_t n) { pageOfRank(page)->phrases.reserve(n); },
            [&](std::int32_t page, std::int32_t p, SubStat&& sub) {
                pageOfRank(page)->phrases.AppendKept(phraseOrder.Text(p), std::move(sub));
            });
    };
    const auto enginePhrases = [&] {
        GroupTriples(
            enginePhrase, nameCount,
            [&](std::int32_t e, std::size_t n) { engines[static_cast<std::size_t>(e)]->phrases.reserve(n); },
            [&](std::int32_t e, std::int32_t p, SubStat&& sub) {
                engines[static_cast<std::size_t>(e)]->phrases.AppendKept(phraseOrder.Text(p), std::move(sub));
            });
    };
    const auto siteDetails = [&] {
        const TextOrder detailOrder = OrderByText(detailIds_);
        for (Triple& t : siteDetail)
            t.sub = detailOrder.Rank(t.sub);
        GroupTriples(
            siteDetail, siteCount,
            [&](std::int32_t s, std::size_t n) { sites[static_cast<std::size_t>(s)]->details.reserve(n); },
            [&](std::int32_t s, std::int32_t d, SubStat&& sub) {
                sites[static_cast<std::size_t>(s)]->details.AppendKept(detailOrder.Text(d), std::move(sub));
            });
    };
    // The lane's work reads this call's tables: it is waited for on every way out.
    struct JoinLane {
        WorkBeside* lane;
        ~JoinLane() {
            if (!lane) return;
            try {
                lane->Finish();
            } catch (...) { // the failure on the way out is the caller's
            }
        }
    } join{lane};
    if (lane) {
        lane->Finish(); // its earlier work first: no more threads run than were asked for
        if (complete && needs.pagePhrases)
            lane->Start([&, turned = phrasePage]() mutable { pagePhrases(turned); });
    }

    // Each stat's pages, from the triples of its key and the page.
    const auto groupPages = [&](const std::vector<Triple>& triples, std::size_t count,
                                const std::vector<RefererStat*>& stats) {
        GroupTriples(
            triples, count,
            [&](std::int32_t k, std::size_t n) { stats[static_cast<std::size_t>(k)]->pages.reserve(n); },
            [&](std::int32_t k, std::int32_t page, SubStat&& sub) {
                stats[static_cast<std::size_t>(k)]->pages.AppendKept(pageOrder.Text(page), std::move(sub));
            });
    };
    const auto phrasePages = [&] {
        if (needs.phrasePages) groupPages(phrasePage, phraseCount, phrases);
    };
    const auto enginePages = [&] {
        GroupTriples(
            enginePage, nameCount,
            [&](std::int32_t e, std::size_t n) { engines[static_cast<std::size_t>(e)]->pages.reserve(n); },
            [&](std::int32_t e, std::int32_t page, SubStat&& sub) {
                // The names come in key order, so each page's engine visits do too.
                if (complete && needs.pageEngines)
                    pageOfRank(page)->engineVisits.AppendKept(names[static_cast<std::size_t>(e)], sub.count);
                engines[static_cast<std::size_t>(e)]->pages.AppendKept(pageOrder.Text(page), std::move(sub));
            });
    };
    const auto sitePages = [&] { groupPages(sitePage, siteCount, sites); };
    if (lane) {
        // Beside the lane's page phrases, the maps seen from the engines and the sites in two
        // halves of about the same length side by side.
        InParts(2, [&](int part) {
            if (part == 0) {
                phrasePages();
                enginePages();
                sitePages();
            } else {
                enginePhrases();
                siteDetails();
            }
        });
    } else {
        phrasePages();
        if (complete && needs.pagePhrases) pagePhrases(phrasePage);
        enginePages();
        enginePhrases();
        sitePages();
        siteDetails();
    }

    const auto finish = [&](RefererStat& stat) {
        if (!complete) return;
        stat.sessions.Reserve(stat.visits.size());
        for (const RefererVisit& v : stat.visits)
            stat.sessions.AppendUnordered(v.session);
        stat.sessions.Normalize();
        stat.cookieSessions = CookieSessions(stat.sessions);
    };
    if (complete) {
        // Each entry's sessions come from its own visits alone: the entries are completed in
        // stretches side by side.
        std::vector<RefererStat*> all;
        all.reserve(stats_.pages.size() + stats_.phrases.size() + stats_.engineByPage.size() +
                    stats_.externalReferrers.size());
        for (auto* list : {&pages, &phrases, &engines, &sites})
            for (RefererStat* stat : *list)
                if (stat) all.push_back(stat);
        InStretches(
            all.size(), parts, [&](std::size_t i) { return all[i]->visits.size() + kEntryWeight; },
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i)
                    finish(*all[i]);
            });
    }

    if (lane)
        entryLane.Finish();
    else
        entriesAndTypes();
    if (lane) {
        join.lane = nullptr;
        lane->Finish();
    }
}

void RefererManager::CompleteStatistics(int threads) { CompleteStatistics(threads, MapNeeds{}); }

void RefererManager::CompleteStatistics(int threads, const MapNeeds& needs) {
    TakeSplits();
    // Parts that read the scan's tallies and each fill maps of their own: the scan's maps, the
    // words, the word sets and the pages by word set.
    const auto buildWords = [this, &needs] {
        if (needs.words) {
            BuildWordMap();
        } else {
            stats_.words.clear();
            stats_.wordTexts.reset();
        }
    };
    if (threads <= 1) {
        BuildScanMaps(true, nullptr, needs);
        buildWords();
        BuildWordSetMaps(false, needs);
        return;
    }
    // With four threads or more the lanes' longest stretches are cut in parts side by side too.
    const int parts = threads > 3 ? threads - 1 : 1;
    WorkBeside words, sets;
    words.Start(buildWords);
    if (threads > 2)
        sets.Start([this, threads, parts, &needs] { BuildWordSetMaps(threads > 3, needs, parts); });
    std::exception_ptr own;
    try {
        // With four threads or more the words' thread goes on with a part of the scan's maps.
        BuildScanMaps(true, threads > 3 ? &words : nullptr, needs, parts);
        if (threads <= 2) BuildWordSetMaps(false, needs);
    } catch (...) {
        own = std::current_exception();
    }
    words.Finish();
    sets.Finish();
    if (own) std::rethrow_exception(own);
}

void RefererManager::FinishDerived(RefererStat& stat) const {
    stat.sessions.Reserve(stat.visits.size());
    for (const RefererVisit& v : stat.visits)
        stat.sessions.AppendUnordered(v.session);
    stat.sessions.Normalize();
    stat.cookieSessions = CookieSessions(stat.sessions);
    SortVisitsByTime(stat.visits);
}

void RefererManager::BuildWordMap() {
    // Words by number, each phrase split once; a referral counts each of its phrase's words once.
    const PhraseSplits splits = TakeOrSplit(wordSplits_, false);
    const std::shared_ptr<TextDictionary> kept = splits.ids;
    const TextDictionary& wordIds = *kept;
    const std::vector<std::uint32_t>& wordStart = splits.start;
    const std::vector<std::int32_t>& wordsOf = splits.of;
    // The entries are made in key order first and filled where they are.
    const TextOrder order = OrderByText(wordIds);
    stats_.words.clear();
    stats_.words.reserve(order.Size());
    std::vector<RefererStat*> words(order.Size());
    for (std::size_t r = 0; r < order.Size(); ++r)
        words[static_cast<std::size_t>(order.numbers[r])] =
            &stats_.words.AppendKept(order.Text(static_cast<std::int32_t>(r)));
    {
        std::vector<std::uint32_t> wordN(words.size(), 0);
        for (const OutsideVisit& v : outside_) {
            if (v.engine < 0 || v.key < 0) continue;
            const auto p = static_cast<std::size_t>(v.key);
            for (std::uint32_t i = wordStart[p]; i < wordStart[p + 1]; ++i)
                ++wordN[static_cast<std::size_t>(wordsOf[i])];
        }
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i]->visits.reserve(wordN[i]);
    }
    for (const OutsideVisit& v : outside_) {
        if (v.engine < 0 || v.key < 0) continue;
        const auto p = static_cast<std::size_t>(v.key);
        for (std::uint32_t i = wordStart[p]; i < wordStart[p + 1]; ++i)
            words[static_cast<std::size_t>(wordsOf[i])]->AddVisit(v.session, v.time);
    }
    for (RefererStat* word : words)
        FinishDerived(*word);
    stats_.wordTexts = std::move(kept);
}

void RefererManager::BuildWordSetMaps(bool pagesBeside, const MapNeeds& needs, int parts) {
    // Only what the reports read: the word sets (with their pages), the pages by word set.
    const bool sets = needs.wordSets, setPages = sets && needs.wordSetPages, byPage = needs.pageByWordSet;
    const bool triples = setPages || byPage;
    if (!byPage) {
        stats_.pageByWordSet.clear();
        stats_.wordSetTexts.clear();
    }
    if (!sets) stats_.wordSets.clear();
    if (!sets && !byPage) {
        stats_.wordSetKeys.reset();
        return;
    }
    // Word sets by number, each phrase split once; a referral counts each of its phrase's word
    // sets once.
    const std::size_t pageCount = pageIds_.Size();
    const PhraseSplits splits = TakeOrSplit(setSplits_, true);
    const std::shared_ptr<TextDictionary> kept = splits.ids;
    const TextDictionary& setIds = *kept;
    const std::vector<std::uint32_t>& setStart = splits.start;
    const std::vector<std::int32_t>& setsOf = splits.of;
    const TextOrder pageOrder = OrderByText(pageIds_), setOrder = OrderByText(setIds);

    // The word sets' entries are made in key order first and filled where they are; the pages
    // by set by page rank.
    std::vector<RefererStat*> wordSets(sets ? setOrder.Size() : 0);
    if (sets) {
        stats_.wordSets.clear();
        stats_.wordSets.reserve(setOrder.Size());
        for (std::size_t r = 0; r < setOrder.Size(); ++r)
            wordSets[static_cast<std::size_t>(setOrder.numbers[r])] =
                &stats_.wordSets.AppendKept(setOrder.Text(static_cast<std::int32_t>(r)));
    }
    if (sets && !triples && !byPage && parts > 1) {
        // Only the word sets' own visits: the sets are split by number among the parts, each
        // part reading every visit, so that each set still takes its visits in visit order.
        const std::size_t setCount = wordSets.size();
        InParts(parts, [&](int part) {
            const auto mine = [part, parts](std::int32_t set) { return set % parts == part; };
            std::vector<std::uint32_t> setN(setCount, 0);
            for (const OutsideVisit& v : outside_) {
                if (v.engine < 0 || v.key < 0) continue;
                const auto p = static_cast<std::size_t>(v.key);
                for (std::uint32_t i = setStart[p]; i < setStart[p + 1]; ++i)
                    if (mine(setsOf[i])) ++setN[static_cast<std::size_t>(setsOf[i])];
            }
            for (std::size_t i = static_cast<std::size_t>(part); i < setCount;
                 i += static_cast<std::size_t>(parts))
                wordSets[i]->visits.reserve(setN[i]);
            for (const OutsideVisit& v : outside_) {
                if (v.engine < 0 || v.key < 0) continue;
                const auto p = static_cast<std::size_t>(v.key);
                for (std::uint32_t i = setStart[p]; i < setStart[p + 1]; ++i)
                    if (mine(setsOf[i]))
                        wordSets[static_cast<std::size_t>(setsOf[i])]->AddVisit(v.session, v.time);
            }
            for (std::size_t i = static_cast<std::size_t>(part); i < setCount;
                 i += static_cast<std::size_t>(parts))
                FinishDerived(*wordSets[i]);
        });
        stats_.wordSetKeys = std::move(kept);
        return;
    }
    std::vector<RefererStat> pageSets(byPage ? pageCount : 0);
    std::vector<bool> pageHasSets(pageSets.size(), false);
    std::vector<Triple> setPage; // (set number, page rank, session)
    {
        std::vector<std::uint32_t> setN(wordSets.size(), 0), pageN(pageSets.size(), 0);
        std::size_t pairs = 0;
        for (const OutsideVisit& v : outside_) {
            if (v.engine < 0 || v.key < 0) continue;
            const auto p = static_cast<std::size_t>(v.key);
            if (setStart[p] == setStart[p + 1]) continue;
            if (sets)
                for (std::uint32_t i = setStart[p]; i < setStart[p + 1]; ++i)
                    ++setN[static_cast<std::size_t>(setsOf[i])];
            pairs += setStart[p + 1] - setStart[p];
            if (byPage) ++pageN[static_cast<std::size_t>(pageOrder.Rank(v.page))];
        }
        for (std::size_t i = 0; i < wordSets.size(); ++i)
            wordSets[i]->visits.reserve(setN[i]);
        for (std::size_t i = 0; i < pageSets.size(); ++i)
            pageSets[i].sessions.Reserve(pageN[i]);
        if (triples) setPage.reserve(pairs);
    }
    for (const OutsideVisit& v : outside_) {
        if (v.engine < 0 || v.key < 0) continue;
        const auto p = static_cast<std::size_t>(v.key);
        if (setStart[p] == setStart[p + 1]) continue;
        const std::int32_t pageRank = pageOrder.Rank(v.page);
        for (std::uint32_t i = setStart[p]; i < setStart[p + 1]; ++i) {
            if (sets) wordSets[static_cast<std::size_t>(setsOf[i])]->AddVisit(v.session, v.time);
            if (triples) setPage.push_back({setsOf[i], pageRank, v.session});
        }
        if (!byPage) continue;
        RefererStat& bySet = pageSets[static_cast<std::size_t>(pageRank)];
        ++bySet.visitCount;
        bySet.sessions.AppendUnordered(v.session);
        pageHasSets[static_cast<std::size_t>(pageRank)] = true;
    }
    // Page by word set holds the same counts and sessions, seen from the page.
    auto pageSide = [&](std::vector<Triple>& turned) {
        for (Triple& t : turned)
            t = {t.sub, setOrder.Rank(t.key), t.session};
        GroupTriples(
            turned, pageCount,
            [&](std::int32_t page, std::size_t n) {
                pageSets[static_cast<std::size_t>(page)].phrases.reserve(n);
            },
            [&](std::int32_t page, std::int32_t s, SubStat&& sub) {
                pageSets[static_cast<std::size_t>(page)].phrases.AppendKept(setOrder.Text(s), std::move(sub));
            });
        stats_.pageByWordSet.clear();
        stats_.pageByWordSet.reserve(
            static_cast<std::size_t>(std::count(pageHasSets.begin(), pageHasSets.end(), true)));
        for (std::size_t r = 0; r < pageCount; ++r) {
            if (!pageHasSets[r]) continue;
            RefererStat& bySet = pageSets[r];
            bySet.sessions.Normalize();
            bySet.cookieSessions = CookieSessions(bySet.sessions);
            stats_.pageByWordSet.AppendKept(pageOrder.Text(static_cast<std::int32_t>(r)), std::move(bySet));
        }
        // The word sets are those of every phrase so far: a later completion knows them all.
        stats_.wordSetTexts.clear();
        stats_.wordSetTexts.reserve(setOrder.Size());
        for (std::size_t r = 0; r < setOrder.Size(); ++r) {
            const std::string_view text = setOrder.Text(static_cast<std::int32_t>(r));
            stats_.wordSetTexts.AppendKept(text, std::string(text));
        }
    };
    // The word sets' own sessions and time order: beside the pages, the upper half is completed
    // there (it touches only what the pages by set leave alone).
    const bool beside = pagesBeside && byPage;
    const std::size_t half = beside ? wordSets.size() / 2 : wordSets.size();
    const auto finishSets = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            FinishDerived(*wordSets[i]);
    };
    // Beside the word sets it needs a copy of the triples; in turn it turns them round in place.
    WorkBeside pages;
    if (beside)
        pages.Start([&, copy = setPage]() mutable {
            pageSide(copy);
            finishSets(half, wordSets.size());
        });
    if (setPages)
        GroupTriples(
            setPage, setIds.Size(),
            [&](std::int32_t s, std::size_t n) { wordSets[static_cast<std::size_t>(s)]->pages.reserve(n); },
            [&](std::int32_t s, std::int32_t page, SubStat&& sub) {
                wordSets[static_cast<std::size_t>(s)]->pages.AppendKept(pageOrder.Text(page), std::move(sub));
            });
    finishSets(0, half);
    if (beside)
        pages.Finish();
    else if (byPage)
        pageSide(setPage);
    stats_.wordSetKeys = std::move(kept);
}

void RefererManager::PruneWordSets() {
    if (wordSetMinimum_ <= 1) return;
    erase_if(stats_.wordSets, [&](const auto& entry) { return entry.second.visitCount < wordSetMinimum_; });
    // Most word sets fall below the minimum: their room goes before the reports read the rest.
    stats_.wordSets.shrink_to_fit();
}

void RefererManager::JoinReportWritesLater() {
    if (engine_) engine_->JoinWritesLater();
}

void RefererManager::JoinReportWrites() {
    if (engine_) engine_->JoinWrites();
}

bool RefererManager::FinishScan(const std::function<void()>& beside) {
    // The engines' counters read only the tallies and the hosts, which the statistics leave
    // alone: they are flushed beside them, with the work asked for.
    // The sessions' facts read nothing the later referrals change (their search referrals and
    // the texts they keep): with threads to spare both go side by side.
    const auto flushAndPrepare = [this] {
        FlushEngineStatistics();
        if (engine_) engine_->PrepareSessions();
    };
    WorkBeside besideWork, factsWork; // joined on every way out, before what they read goes
    if (engine_ && engine_->ComputeThreads() > 2) {
        besideWork.Start([&beside] {
            if (beside) beside();
        });
        factsWork.Start(flushAndPrepare);
    } else {
        besideWork.Start([&beside, &flushAndPrepare] {
            if (beside) beside();
            flushAndPrepare();
        });
    }
    // The per-text analyses serve the scan's referrals only. (Assigning {} would only empty
    // them: a vector keeps its storage through its initializer-list assignment.)
    std::vector<OutsideReferrer>().swap(outsideReferrers_);
    std::vector<std::int32_t>().swap(pageNumbers_);
    CompleteStatistics(engine_ ? engine_->ComputeThreads() : 1, engine_ ? needs_ : MapNeeds{});
    partial_ = engine_ && !needs_.All();
    PruneWordSets();
    besideWork.Finish();
    factsWork.Finish();
    std::vector<std::string_view>().swap(plusPhrases_);
    std::deque<std::string>().swap(plusTexts_);
    if (!engine_) return true;
    engine_->SetScanContext(&stats_.wordSetTexts);
    engine_->SetAuthUsersManager(users_);
    std::string failure;
    try {
        engine_->GenerateReports(progress_);
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (const char* text) {
        failure = text ? text : "";
    } catch (...) {
        failure = "unknown failure";
    }
    ShowMessage("The referrer reports could not be generated (" + failure + ").", MsgIcon::Stop);
    return false;
}

} // namespace quarn
