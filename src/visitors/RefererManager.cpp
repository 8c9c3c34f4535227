#include "visitors/RefererManager.h"

#include <algorithm>
#include <exception>

#include "platform/Messages.h"
#include "store/PercentDecoding.h"
#include "store/PhraseWords.h"
#include "store/SiteContext.h"
#include "store/UrlFunctions.h"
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

RefererManager::~RefererManager() = default;

void RefererManager::SetSearchEngines(SearchEngineDef* engines, int count) {
    engines_ = count > 0 ? engines : nullptr;
    engineCount_ = engines_ ? count : 0;
    matcher_.Build(engines_, engineCount_);
    tallies_.assign(static_cast<std::size_t>(engineCount_), EngineTally{});
    engineStats_.assign(static_cast<std::size_t>(engineCount_), nullptr);
}

bool RefererManager::SetupReferrerReports(std::vector<ReportTask>& tasks, std::string_view title) {
    for (ReportTask& task : tasks)
        AssignReferrerSources(task, stats_);
    engine_ = document_.MakeReferrerReportEngine(title, document_.RunStorePath());
    if (!engine_) return false;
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

void RefererManager::AnalyseReferrer(std::int32_t /*referrerId*/, std::string_view referrer,
                                     ReferrerSession& session, std::int32_t sessionIndex, bool firstPage,
                                     const ReferrerPageHit& hit, std::int32_t pageIndex,
                                     std::int32_t /*mode*/, bool external, bool /*hasPaidClickRecords*/) {
    keyText_.clear();
    hostText_.clear();
    lastEngine_ = -1;
    phrase_.clear();

    NoteCookies(sessionIndex, session.AcceptsCookies());
    const bool none = referrer.empty() || referrer == "-";
    std::int32_t type;
    if (none) {
        type = kReferrerNone;
    } else if (!external) {
        type = kReferrerInternal;
    } else {
        const ReferrerParts parts = SplitReferrer(referrer);
        const int engine = matcher_.Match(referrer, parts);
        if (engine >= 0) {
            type = kReferrerSearchEngine;
            AnalyseSearchReferral(engine, referrer, parts, session, sessionIndex, hit, pageIndex);
        } else {
            type = kReferrerExternal;
            AnalyseExternalSite(referrer, session, sessionIndex, hit);
        }
    }

    if (!firstPage) return;
    // A session has one type: its first counted page's; the counters count sessions so.
    if (stats_.referrerTypes.try_emplace(sessionIndex, type).second) ++stats_.typeCounters[type];
    if (type == kReferrerInternal)
        Entry(stats_.entryInternal, page_).Add(sessionIndex);
    else if (type == kReferrerNone)
        Entry(stats_.entryNoReferrer, page_).Add(sessionIndex);
}

void RefererManager::AnalyseSearchReferral(int engine, std::string_view referrer, const ReferrerParts& parts,
                                           ReferrerSession& session, std::int32_t sessionIndex,
                                           const ReferrerPageHit& hit, std::int32_t pageIndex) {
    const SearchEngineDef& def = engines_[engine];
    const std::string_view host = referrer.substr(parts.hostBegin, parts.hostEnd - parts.hostBegin);
    lastEngine_ = engine;
    hostText_.assign(host);

    EngineTally& tally = tallies_[static_cast<std::size_t>(engine)];
    ++tally.counter;
    tally.sessions.Add(sessionIndex);
    ++Entry(tally.hosts, host);

    RefererStat& page = Entry(stats_.pages, page_);
    page.AddVisit(sessionIndex, hit.time);
    ++page.entryCounter;
    RefererStat*& cached = engineStats_[static_cast<std::size_t>(engine)];
    if (!cached) cached = &Entry(stats_.engineByPage, def.name); // map values never move
    RefererStat& byEngine = *cached;
    byEngine.AddVisit(sessionIndex, hit.time);
    Entry(byEngine.pages, page_).Add(sessionIndex);

    const std::string_view query = parts.queryBegin == std::string_view::npos
                                       ? std::string_view{}
                                       : referrer.substr(parts.queryBegin, parts.queryEnd - parts.queryBegin);
    if (!ExtractSearchPhrase(query, def, CurrentSite().unicodeCharset, phrase_)) {
        if (ShortReferrer(referrer, shortReferrer_)) keyText_ = shortReferrer_;
        return;
    }
    keyText_ = phrase_;
    Entry(byEngine.phrases, phrase_).Add(sessionIndex);
    RefererStat& phrase = Entry(stats_.phrases, phrase_);
    phrase.AddVisit(sessionIndex, hit.time);
    Entry(phrase.pages, page_).Add(sessionIndex);

    if (keepSearchReferrals_) {
        EngineReferral r;
        r.phrase = phrase_;
        std::replace(r.phrase.begin(), r.phrase.end(), ' ', '+');
        r.referrer.assign(referrer);
        r.engineName = def.name;
        r.paid = hit.paid ? 1 : 0;
        r.pageIndex = pageIndex;
        r.engineIndex = engine;
        session.AddSearchReferral(std::move(r));
    }
}

void RefererManager::AnalyseExternalSite(std::string_view referrer, ReferrerSession& session,
                                         std::int32_t sessionIndex, const ReferrerPageHit& hit) {
    Entry(stats_.pages, page_).AddVisit(sessionIndex, hit.time);
    if (!ShortReferrer(referrer, shortReferrer_)) return;
    keyText_ = shortReferrer_;
    RefererStat& site = Entry(stats_.externalReferrers, shortReferrer_);
    site.AddVisit(sessionIndex, hit.time);
    Entry(site.pages, page_).Add(sessionIndex);
    Entry(site.details, referrer).Add(sessionIndex);
}

void RefererManager::FlushEngineStatistics() {
    for (int i = 0; i < engineCount_; ++i) {
        EngineTally& tally = tallies_[static_cast<std::size_t>(i)];
        SearchEngineDef& def = engines_[i];
        def.counter += tally.counter;
        def.ids.insert(tally.sessions.begin(), tally.sessions.end());
        for (const auto& [host, count] : tally.hosts)
            def.texts[host] += count;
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

void RefererManager::CompleteStatistics() {
    for (RefererStatMap* map :
         {&stats_.phrases, &stats_.pages, &stats_.engineByPage, &stats_.externalReferrers}) {
        for (auto& [key, stat] : *map) {
            stat.sessions.Clear();
            for (const RefererVisit& v : stat.visits)
                stat.sessions.AppendUnordered(v.session);
            stat.sessions.Normalize();
            stat.cookieSessions = CookieSessions(stat.sessions);
        }
    }
    // The page side of the engine and phrase maps, transposed: a page's engines and phrases.
    for (auto& [key, page] : stats_.pages) {
        page.engineVisits.clear();
        page.phrases.clear();
    }
    for (const auto& [name, engine] : stats_.engineByPage)
        for (const auto& [page, sub] : engine.pages)
            if (auto it = stats_.pages.find(page); it != stats_.pages.end())
                it->second.engineVisits[name] += sub.count;
    for (const auto& [text, phrase] : stats_.phrases)
        for (const auto& [page, sub] : phrase.pages)
            if (auto it = stats_.pages.find(page); it != stats_.pages.end()) it->second.phrases[text] = sub;

    stats_.words.clear();
    stats_.wordSets.clear();
    stats_.pageByWordSet.clear();
    const auto merge = [](RefererStat& into, const RefererStat& from) {
        into.visitCount += from.visitCount;
        into.sessions.AppendUnordered(from.sessions);
        into.visits.insert(into.visits.end(), from.visits.begin(), from.visits.end());
    };
    const auto mergeSub = [](SubStat& into, const SubStat& from) {
        into.count += from.count;
        into.sessions.AppendUnordered(from.sessions);
    };
    TextMap<std::vector<std::string>> setsOfPhrase;
    for (const auto& [text, phrase] : stats_.phrases) {
        words_.clear();
        ExtractKeywordList(text, words_);
        Distinct(words_);
        for (const std::string& w : words_)
            merge(Entry(stats_.words, w), phrase);
        std::vector<std::string>& sets = setsOfPhrase[text];
        BuildWordSets(text, sets);
        Distinct(sets);
        for (const std::string& s : sets) {
            RefererStat& set = Entry(stats_.wordSets, s);
            merge(set, phrase);
            for (const auto& [page, sub] : phrase.pages)
                mergeSub(Entry(set.pages, page), sub);
            stats_.wordSetTexts.try_emplace(s, s);
        }
    }
    for (const auto& [page, stat] : stats_.pages) {
        for (const auto& [text, sub] : stat.phrases) {
            const auto found = setsOfPhrase.find(text);
            if (found == setsOfPhrase.end() || found->second.empty()) continue;
            RefererStat& bySet = Entry(stats_.pageByWordSet, page);
            bySet.visitCount += sub.count;
            bySet.sessions.AppendUnordered(sub.sessions);
            for (const std::string& s : found->second)
                mergeSub(Entry(bySet.phrases, s), sub);
        }
    }
    for (RefererStatMap* map : {&stats_.words, &stats_.wordSets, &stats_.pageByWordSet}) {
        for (auto& [key, stat] : *map) {
            stat.sessions.Normalize();
            stat.cookieSessions = CookieSessions(stat.sessions);
            std::stable_sort(stat.visits.begin(), stat.visits.end(),
                             [](const RefererVisit& a, const RefererVisit& b) { return a.time < b.time; });
            for (auto& [sub, s] : stat.pages)
                s.sessions.Normalize();
            for (auto& [sub, s] : stat.phrases)
                s.sessions.Normalize();
        }
    }
}

void RefererManager::PruneWordSets() {
    if (wordSetMinimum_ <= 1) return;
    std::erase_if(stats_.wordSets,
                  [&](const auto& entry) { return entry.second.visitCount < wordSetMinimum_; });
}

bool RefererManager::FinishScan() {
    FlushEngineStatistics();
    CompleteStatistics();
    PruneWordSets();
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
