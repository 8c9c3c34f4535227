// The scan's referrer analysis (`RefererManager`): classifies the referrer of every counted page
// (search engine with its phrase, words and word sets, external site, internal, none), fills the
// statistics the referrer reports read and hands the referrer report tasks to the report engine.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "config/SearchEngineDef.h"
#include "store/TextDictionary.h"
#include "visitors/RefererStatistics.h"
#include "visitors/ReportTask.h"
#include "visitors/SearchEngineMatcher.h"

namespace quarn {

class DataLog;
class WorkBeside;

// One search-engine referral that yielded a phrase, as the session is handed it. The texts are
// valid during the call only (a session keeps its own copies of what it keeps); a numbered
// phrase (phraseKey >= 0) stays valid until the work beside FinishScan's statistics is done.
struct EngineReferral {
    std::string_view phrase;   // the words joined by '+'
    std::string_view referrer; // the referrer text
    std::string_view engineName;
    std::int32_t paid = 0;        // 1 when the referring page hit is a paid click
    std::int32_t pageIndex = 0;   // 0-based index of the referring page hit in the session
    std::int32_t engineIndex = 0; // the engine's place in the engine list
    // The phrase's number in this analysis: one number, one phrase, for the analysis's life;
    // -1 for a phrase that is not kept past the call.
    std::int32_t phraseKey = -1;
};

// What the analysis reads of the referring counted page hit.
struct ReferrerPageHit {
    std::int32_t pageId = -1;
    std::int32_t time = 0; // calendar seconds
    bool paid = false;
};

// What the analysis reads and writes of a visitor session.
class ReferrerSession {
  public:
    virtual ~ReferrerSession() = default;
    // The session carries an identity cookie (it accepts cookies).
    virtual bool AcceptsCookies() const = 0;
    // Appends to the session's search referrals; the session stores with it its own copy of
    // the page hit numbered referral.pageIndex.
    virtual void AddSearchReferral(const EngineReferral& referral) = 0;
};

// What the referrer analysis needs of the document.
class RefererDocument {
  public:
    virtual ~RefererDocument() = default;
    // The minimum number of hits of a word set (the program-wide common-word count).
    virtual std::int32_t WordSetMinimum() const = 0;
    // The run's table-store file, where the referrer reports go.
    virtual std::filesystem::path RunStorePath() const = 0;
    // The run's report engine; null when the program has none to give.
    virtual std::unique_ptr<ReferrerReportEngine>
    MakeReferrerReportEngine(std::string_view caption, const std::filesystem::path& storePath) = 0;
};

// The phrase of a search referral: the value of the first of the engine's (up to four) query
// keys that holds one, '+' read as a blank, percent-decoded (in Unicode projects only the plain
// runs; escaped multi-byte runs stay escaped), A-Z lower-cased, control codes as blanks, blanks
// tidied. False when no key gives a non-empty phrase.
bool ExtractSearchPhrase(std::string_view query, const SearchEngineDef& engine, bool unicodeProject,
                         std::string& phrase);

class RefererManager {
  public:
    RefererManager(std::filesystem::path projectFolder, const ReportDefinitionMap& reportDefinitions,
                   std::filesystem::path dataFolder, RefererDocument& document);
    ~RefererManager();
    RefererManager(const RefererManager&) = delete;
    RefererManager& operator=(const RefererManager&) = delete;

    void SetEntryTable(EntryPage* root) { entryTable_ = root; }
    void SetCurrentReader(DataLog* reader) { reader_ = reader; }
    void SetClickPathStorePath(std::filesystem::path path) { clickPathStorePath_ = std::move(path); }

    // The engine list of the run; its per-scan counter, set and map are filled from this scan
    // (FlushEngineStatistics). The array must outlive the manager.
    void SetSearchEngines(SearchEngineDef* engines, int count);
    void SetSearchEngines(std::vector<SearchEngineDef>& engines) {
        SetSearchEngines(engines.data(), static_cast<int>(engines.size()));
    }

    // Sets the sources of every task, builds the run's report engine through the document and
    // hands it the tasks and the engine list. False when the document gave no engine (the tasks
    // still get their sources).
    bool SetupReferrerReports(std::vector<ReportTask>& tasks, std::string_view title);
    // The scan's flag for report 30 (its second column's second word is 2); kept, not read.
    void SetReport30Flag(bool on) { report30Flag_ = on; }
    bool Report30Flag() const { return report30Flag_; }
    // Whether search referrals are appended to the sessions (on unless switched off).
    void SetKeepSearchReferrals(bool on) { keepSearchReferrals_ = on; }

    // The page the next referrers lead to; the text is copied.
    void SetCurrentPageText(std::string_view page) {
        pageCopy_.assign(page);
        SetCurrentPage(pageCopy_, -1);
    }
    // The same without a copy: the text stays valid and unchanged until the page's referrers
    // are analysed. pageKey >= 0 is the page's number in the caller's page dictionary (one
    // number, one text): the page's own number is then looked up once per pageKey.
    void SetCurrentPage(std::string_view page, std::int32_t pageKey) {
        page_ = page;
        pageKey_ = pageKey;
        pageId_ = -1;
    }
    void SetVisitorNumber(std::int32_t pageId) { visitorNumber_ = pageId; }

    // Analyses one counted page's referrer. external is the scan's external mark; referrer is
    // "-" when the page has none. Afterwards CurrentKeyText and EngineHostText tell the result.
    // referrerId >= 0 is the referrer's number in the caller's referrer dictionary: every call
    // with that number hands the same text, valid and unchanged for the manager's life, and the
    // part of the analysis that depends on the text alone is then done once per number (the
    // project's Unicode switch, which the phrases depend on, holds for the manager's life). -1
    // when the text has no such number. A page that is not the session's first and is not
    // external notes nothing beyond what the session's first page noted (a caller may leave it
    // out).
    void AnalyseReferrer(std::int32_t referrerId, std::string_view referrer, ReferrerSession& session,
                         std::int32_t sessionIndex, bool firstPage, const ReferrerPageHit& hit,
                         std::int32_t pageIndex, std::int32_t mode, bool external, bool hasPaidClickRecords);
    // The phrase of a search referral, else the short referrer of an external referrer; empty
    // for internal referrers and none. Valid until the next analysis.
    std::string_view CurrentKeyText() const { return keyText_; }
    // The referrer's host when it was attributed to a search engine, else empty (valid for the
    // manager's life).
    std::string_view EngineHostText() const { return hostText_; }
    bool AttributedToEngine() const { return lastEngine_ >= 0; }
    int LastEngine() const { return lastEngine_; }

    void SetProgressWindow(JobHost* progress) { progress_ = progress; }
    void SetAuthUsersManager(AuthUsersManager* users) { users_ = users; }
    // Fills the engines' per-scan data, drops the word sets below the minimum and has the report
    // engine compute the referrer reports. False (after a message) when the engine failed.
    // beside: work done on a thread of its own while the statistics are completed (it must not
    // touch the manager), waited for before the reports.
    bool FinishScan(const std::function<void()>& beside = {});
    // The report engine's JoinWritesLater and JoinWrites, once it is set up.
    void JoinReportWritesLater();
    void JoinReportWrites();
    // Completes the session sets and cookie counts from the visits and derives the word,
    // word-set and page-by-word-set statistics from the phrases (FinishScan does it); each call
    // starts them afresh. With more than one thread its independent parts run side by side.
    void CompleteStatistics(int threads = 1);
    // Adds this scan's engine counts, sessions and hosts to the engine list; idempotent.
    void FlushEngineStatistics();

    // The text-keyed maps are built from the scan's numbered tallies when they are asked for.
    const RefererStatistics& Statistics() const;
    // Gives up the text-keyed maps once the referrer reports are written: they are the largest
    // part of the analysis and no later report reads them. The caller frees what it is handed
    // (where that costs the run no time); Statistics() completes the maps again when asked.
    RefererStatistics ReleaseStatistics();
    ReferrerReportEngine* ReportEngine() const { return engine_.get(); }

  private:
    // The parts of the maps the run's referrer reports read; FinishScan builds only those and
    // Statistics() completes the rest when asked.
    struct MapNeeds {
        bool phrasePages = true;   // a phrase's pages
        bool pagePhrases = true;   // a page's phrases
        bool pageEngines = true;   // a page's engine visits
        bool words = true;         // the words
        bool wordSets = true;      // the word sets
        bool wordSetPages = true;  // a word set's pages
        bool pageByWordSet = true; // the pages by word set, and the word sets' display texts
        bool All() const {
            return phrasePages && pagePhrases && pageEngines && words && wordSets && wordSetPages &&
                   pageByWordSet;
        }
    };
    static MapNeeds NeedsOf(const std::vector<ReportTask>& tasks, const RefererStatistics& stats);
    void CompleteStatistics(int threads, const MapNeeds& needs);

    struct EngineTally {
        std::int32_t counter = 0;
        SessionSet sessions;
        std::vector<std::int32_t> hostCounts; // by host number
    };
    // One counted page reached from outside: engine >= 0 for a search referral (key: its phrase
    // number or -1), -1 for an external site (key: its short referrer number or -1, detail:
    // the full referrer's number).
    struct OutsideVisit {
        std::int32_t engine;
        std::int32_t page;
        std::int32_t key;
        std::int32_t detail;
        std::int32_t session;
        std::int32_t time;
    };
    // A session's first counted page with an internal referrer or none.
    struct FirstEntry {
        std::int32_t page;
        std::int32_t session;
        bool internal;
    };

    // What the analysis of an outside referrer yields from its text alone. The numbers are
    // handed out when the text is first analysed, which is where a fresh analysis of every
    // referral would hand them out too.
    struct OutsideReferrer {
        const char* data = nullptr; // the text analysed (compared, never read)
        std::size_t size = 0;
        std::int32_t engine = -1; // the search engine's place, -1 an external site
        std::int32_t host = -1;   // engine: the host's number
        bool phrase = false;      // engine: the referral yielded a phrase
        std::int32_t key = -1;    // the phrase's number, or the site's short referrer number
        std::int32_t detail = -1; // site: the full referrer's number
        std::string_view keyText; // in the dictionaries' storage
    };
    // The analysis of referrer, reused when its number was analysed for the same text.
    const OutsideReferrer& OutsideAnalysis(std::int32_t referrerId, std::string_view referrer);
    void AnalyseOutside(std::string_view referrer, OutsideReferrer& out);
    void AnalyseSearchReferral(const OutsideReferrer& analysis, std::string_view referrer,
                               ReferrerSession& session, std::int32_t sessionIndex,
                               const ReferrerPageHit& hit, std::int32_t pageIndex);
    void AnalyseExternalSite(const OutsideReferrer& analysis, std::int32_t sessionIndex,
                             const ReferrerPageHit& hit);
    // A phrase's words or word sets, phrase by phrase in number order: ids numbers them in the
    // order met, and the phrase numbered p has of[start[p]] .. of[start[p + 1] - 1].
    struct PhraseSplits {
        std::shared_ptr<TextDictionary> ids = std::make_shared<TextDictionary>();
        std::vector<std::uint32_t> start{0};
        std::vector<std::int32_t> of;
        void Add(std::string_view phrase, bool wordSets, std::vector<std::string>& scratch);
    };
    class PhraseSplitter;
    // The splits of every phrase so far: those made beside the scan when they are complete
    // (TakeSplits), else made here.
    void TakeSplits();
    PhraseSplits TakeOrSplit(std::unique_ptr<PhraseSplits>& taken, bool wordSets) const;
    void PruneWordSets();
    std::int32_t PageId();
    void NoteType(std::int32_t session, std::int32_t type);
    // Rebuilds the maps the scan fills from the tallies; complete adds the session sets, cookie
    // counts and the page side of the engine and phrase maps. Given a lane, some of the maps are
    // filled on it, once the lane's earlier work is done; both are done on return. parts > 1:
    // the entries are completed in that many stretches side by side.
    void BuildScanMaps(bool complete, WorkBeside* lane, const MapNeeds& needs, int parts = 1) const;
    // The words from the phrases.
    void BuildWordMap();
    // The word sets with the pages by word set, from the phrases; pagesBeside: the pages by word
    // set on a thread of their own; parts > 1: word sets alone are filled in that many parts side
    // by side.
    void BuildWordSetMaps(bool pagesBeside, const MapNeeds& needs, int parts = 1);
    // A derived entry's session set, cookie count and visits in time order, from its visits.
    void FinishDerived(RefererStat& stat) const;
    void NoteCookies(std::int32_t session, bool acceptsCookies);
    std::int32_t CookieSessions(const SessionSet& sessions) const;

    std::filesystem::path projectFolder_;
    const ReportDefinitionMap& reportDefinitions_;
    std::filesystem::path dataFolder_;
    RefererDocument& document_;
    std::int32_t wordSetMinimum_ = 0;

    EntryPage* entryTable_ = nullptr;
    DataLog* reader_ = nullptr;
    std::filesystem::path clickPathStorePath_;
    JobHost* progress_ = nullptr;
    AuthUsersManager* users_ = nullptr;
    bool report30Flag_ = false;
    bool keepSearchReferrals_ = true;

    SearchEngineDef* engines_ = nullptr;
    int engineCount_ = 0;
    SearchEngineMatcher matcher_;
    std::vector<EngineTally> tallies_;
    std::vector<RefererStat*> engineStats_; // by engine place: its engine-by-page entry
    std::unique_ptr<ReferrerReportEngine> engine_;

    mutable RefererStatistics stats_;
    mutable bool dirty_ = false;    // tallies newer than the maps
    mutable bool released_ = false; // the maps were freed after the reports: complete them again
    MapNeeds needs_;                // what the run's reports read (all when there is no engine)
    mutable bool partial_ = false;  // the maps hold only what the reports read: complete them

    TextDictionary pageIds_, phraseIds_, siteIds_, detailIds_, hostIds_;
    std::vector<OutsideVisit> outside_;
    std::vector<FirstEntry> firstEntries_;
    std::vector<std::int8_t> sessionTypes_;                     // by session number, -1 none yet
    std::unordered_map<std::int32_t, std::int32_t> otherTypes_; // sessions beyond the table

    std::vector<OutsideReferrer> outsideReferrers_; // by the caller's referrer number
    OutsideReferrer unnumbered_;                    // a referrer without a number
    TextDictionary keptTexts_;                      // key texts that no other dictionary holds
    std::vector<std::int32_t> pageNumbers_;         // by the caller's page number, -1 none yet

    // Per analysis.
    std::string pageCopy_;
    std::string_view page_;
    std::int32_t pageKey_ = -1;
    std::int32_t pageId_ = -1; // the current page's number, -1 until asked
    std::int32_t visitorNumber_ = -1;
    std::string_view keyText_;
    std::string_view hostText_; // in the host dictionary
    int lastEngine_ = -1;
    std::string phrase_;
    // By phrase number: the phrase as the sessions are handed it (words joined by '+').
    std::vector<std::string_view> plusPhrases_; // in plusTexts_, which never moves a text
    std::deque<std::string> plusTexts_;
    std::string plusScratch_; // a phrase beyond the table
    std::string shortReferrer_;
    std::vector<bool> sessionCookies_; // by session number: carries an identity cookie
    // The new phrases' words and word sets, split beside the scan as the phrases come.
    std::unique_ptr<PhraseSplitter> splitter_;
    std::unique_ptr<PhraseSplits> wordSplits_, setSplits_; // taken from the splitter
};

// The sources a task of the given kind reads (by its first two column codes, one column later
// when the first is F_OWNER_PRIMARY_KEY). A kind without sources keeps them null.
void AssignReferrerSources(ReportTask& task, const RefererStatistics& stats);

} // namespace quarn
