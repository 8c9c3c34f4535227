// The keyword optimiser: per search phrase the statistics of its paid and organic visits
// (gathered while the search-phrase report is generated and kept in "KWOptimizer.db"), the
// scoring of every paid phrase against the totals, the simulated exclusion of words and word
// pairs, and the keyword-exclusion report pages.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "ppc/KeywordSession.h"
#include "ppc/KeywordStats.h"
#include "store/FieldReportsDefinition.h"
#include "visitors/RefererStatistics.h"

namespace quarn {

class Action;
class JobHost;

// One row of the search-phrase report as the optimiser takes it: the phrase and its sessions
// (ascending session numbers). Both views stay valid during the call.
struct KeywordRow {
    std::string_view phrase;
    std::span<const std::int32_t> sessions;
};
struct GoalState;

inline constexpr char kKeywordFileName[] = "KWOptimizer.db";
inline constexpr std::size_t kKeywordFileHeader = 36;
inline constexpr std::size_t kKeywordRecordSize = 408;
inline constexpr std::size_t kKeywordPhraseWidth = 256;

// What the optimiser reads of the document (the document implements it).
class KeywordProject {
  public:
    virtual ~KeywordProject() = default;
    // The current project's result folder (KWOptimizer.db lies directly in it).
    virtual std::filesystem::path ResultFolder() const = 0;
    // Cumulative by month or by year.
    virtual bool IsCumulative() const = 0;
    // The project's conversion goals (null: none).
    virtual const GoalState* Goals() const = 0;
};

// One word (or word pair) worth excluding: the sums over the phrases it would exclude and
// those phrases, by paid hits (equal keys in insertion order).
struct WordReport {
    std::string word;
    KeywordStats stats;
    std::multimap<std::int32_t, ScoredKeyword> excluded;
};
using KeywordReportMap = std::map<std::string, WordReport>;

// The folder the report files go to, as the output folder chooser gives it.
struct FolderChoice {
    bool cancelled = false;
    std::filesystem::path chosen;  // the folder the user opened; empty when none
    std::filesystem::path current; // the folder the chooser showed last
};
class OutputFolderChooser {
  public:
    virtual ~OutputFolderChooser() = default;
    // note: "Output file: " and the main file's name (UTF-8).
    virtual FolderChoice Choose(const std::string& note) = 0;
};

class KWOptimizer {
  public:
    KWOptimizer();
    ~KWOptimizer();
    KWOptimizer(const KWOptimizer&) = delete;
    KWOptimizer& operator=(const KWOptimizer&) = delete;

    // ---- the object and its file -----------------------------------------------------------
    void SetDocument(KeywordProject* project) { project_ = project; }
    // The analysed period as printed in the report.
    void SetPeriod(std::string_view first, std::string_view last);
    // Names the report's files ("KeyWordExclusion_" + name).
    void SetReportName(std::u16string name) { reportName_ = std::move(name); }
    std::filesystem::path FilePath() const;
    // True when KWOptimizer.db exists and its record count is not 0.
    bool HasData() const;
    // Writes KWOptimizer.db from the phrase map (temporary file renamed over the old one),
    // keeping the stored chosen column; an empty map leaves the file as it is. False when the
    // file could not be written.
    bool SaveDb();
    // Reads the header (chosen column out; conversion column replaced by the stored one when
    // the file opens) and, for a cumulative project or when conversionColumn was 0 on entry,
    // adds the records to the phrase map (the first record of a phrase wins). A count beyond
    // the file's size loads the complete records only.
    void LoadDb(std::int32_t& chosenColumn, std::int32_t& conversionColumn);
    // Stores the click-abuse report's chosen conversion column as the file's first int; a
    // missing file becomes a 36-byte header without records.
    bool SaveChosenColumn(std::int32_t column);
    // Frees what one keyword-exclusion report used (goal clone, pages, maps).
    void Reset();
    // Fills the totals and every record's ratios.
    void ComputeRatios();

    // ---- accumulation during the search-phrase report ------------------------------------------
    // Chooses the conversion column and target among the report's goal columns (the stored
    // chosen column first) and empties the phrase map, reloading the stored records for a
    // cumulative project.
    void SetupConversionTarget(const std::vector<FieldReportsDefinition>& columns);
    void SetTargetFromGoal(const Action& goal);
    // The scan's per-session table the row sessions are read from (entry numbers), and whether
    // the run met a paid click or the project's stored paid-click visitor file is not empty
    // (the pass's TheScanValues().paidClickFlag).
    void SetSessionTable(EntryPage* sessions, bool paidClicksSeen);
    // Any other source of sessions (tests, benchmarks); not owned.
    void SetSessionSource(KeywordSessionSource* source, bool paidClicksSeen);
    // Adds the sessions of one report row (ascending session numbers) to the phrase's record.
    // False, doing nothing, when the run met no paid click.
    bool AccumulateSession(std::string phrase, const std::set<std::int32_t>& sessions);
    bool AccumulateSession(std::string phrase, std::span<const std::int32_t> sessions);
    bool AccumulateSession(std::string phrase, const SessionSet& sessions) {
        return AccumulateSession(std::move(phrase), std::span<const std::int32_t>(sessions.Numbers()));
    }
    // Every row of the report in key order, as AccumulateSession row after row would. With the
    // scan's session table and threads > 1 the rows are tallied in stretches beside one another
    // and their records put in the phrase map in row order.
    bool AccumulateRows(std::span<const KeywordRow> rows, int threads);
    // The same over a report's own rows (phrase and sessions), read where the report keeps them.
    bool AccumulateRows(std::span<const RefererStatMap::value_type> rows, int threads);
    // Visitor-report job: true when the phrase is known and the page is the conversion target.
    bool MatchConversionTarget(std::int32_t pageId, const std::string& phrase);
    // Adds conversions when the latest MatchConversionTarget matched.
    void AddConversion(const std::string& phrase, std::int32_t organic, std::int32_t paid);
    bool SessionReachesTarget(const KeywordSessionView& session) const;

    // ---- the keyword-exclusion report ---------------------------------------------------------
    // Reloads the file, scores the paid phrases and runs the simulation (progress and cancel
    // through the host set with SetProgress, when there is one).
    void ComputeScores();
    void SimulateExclusions();
    void BuildReportPages(const KeywordReportMap& report);
    // Asks for the folder and writes the main page and, in the sub-folder, one page per word.
    // 0 when written; -1 when cancelled or when a file or the sub-folder could not be written
    // (named in a message). path gets the main page's path unless cancelled.
    int GenerateReport(OutputFolderChooser& chooser, std::filesystem::path& path);

    // ---- state, read by the report, the tests and the headless run --------------------------------
    // Not const: it may turn a feed held flat into the map, which no two threads may do at once.
    std::map<std::string, KeywordStats>& Keywords() {
        TakeFed();
        return keywords_;
    }
    // Empties the phrase map (what SaveDb wrote is no longer needed in memory).
    void ClearKeywords();
    const std::multimap<std::int32_t, ScoredKeyword>& Ranking() const { return ranking_; }
    const KeywordStats& Totals() const { return totals_; }
    double MeanScore() const { return meanScore_; }
    std::int32_t ConversionColumn() const { return conversionColumn_; }
    void SetConversionColumn(std::int32_t column) { conversionColumn_ = column; }
    std::int32_t TargetId() const { return targetId_; }
    const std::string& TargetPrefix() const { return targetPrefix_; }
    bool TargetIsPost() const { return targetIsPost_; }
    bool TargetIsQuery() const { return targetIsQuery_; }
    const Action* GoalClone() const { return goalClone_.get(); }
    const std::string& MainPage() const { return mainPage_; }
    const std::map<std::string, std::string>& WordPages() const { return wordPages_; }
    // The candidates of the latest simulation and the tokens it valued, in valuing order
    // (values of 0 or less included).
    std::size_t CandidateCount() const { return candidateCount_; }
    const std::vector<std::pair<std::string, double>>& TokenValues() const { return tokenValues_; }
    // The words that got a report in the latest simulation.
    std::size_t ReportedWordCount() const { return reportedWords_; }
    void SetProgress(JobHost* host) { progress_ = host; }

  private:
    // AccumulateRows over rows with size() and operator[] giving a KeywordRow.
    template <class Rows> bool AccumulateRowsOf(const Rows& rows, int threads);
    bool Cumulative() const;
    const GoalState* Goals() const;
    // The working room of one tally, kept to avoid allocating per hit; one per thread.
    struct TallyRoom {
        std::vector<std::int32_t> paidIndexes, organicIndexes;
        std::unordered_set<std::string_view> identities; // the visitors seen in the current row
        std::string urlBuffer, normalised;
        KeywordSessionView view;
    };
    // The row's sessions added to stats; reads nothing but the session source and the target.
    void TallyRow(KeywordStats& stats, std::string_view phrase, std::span<const std::int32_t> sessions,
                  TallyRoom& room) const;
    void AccumulateOne(KeywordStats& stats, const KeywordSessionView& s, std::string_view normalised,
                       std::string_view unchanged, TallyRoom& room) const;

    // The phrase map. Rows fed into an empty one are held flat instead (fed_, in key order: the
    // counters alone, their phrases copied into the pieces of fedTexts_), about a third of a map
    // node with its key. They enter the map when anything but SaveDb reads it; while fed_ holds
    // records, keywords_ is empty.
    std::map<std::string, KeywordStats> keywords_;
    using FedCounters = std::array<std::int32_t, KeywordStats::kCounterCount>;
    std::vector<std::pair<std::string_view, FedCounters>> fed_;
    std::vector<std::unique_ptr<char[]>> fedTexts_;
    char* fedAt_ = nullptr; // the room left in the last piece of fedTexts_
    char* fedEnd_ = nullptr;
    std::string_view KeepFedText(std::string_view text);
    // Moves the records held flat into the map.
    void TakeFed();
    // Forgets the records held flat and the room of their phrases.
    void DropFed();
    std::multimap<std::int32_t, ScoredKeyword> ranking_;
    KeywordStats totals_;
    double meanScore_ = 0;
    std::string firstDate_, lastDate_;
    std::u16string reportName_;
    std::unique_ptr<Action> goalClone_;
    std::int32_t lastTarget_ = -1;
    std::int32_t conversionColumn_ = -1;
    std::string targetPrefix_;
    bool targetIsPost_ = false;
    bool targetIsQuery_ = false; // "Post From a Page": targetId is a query id
    // Pages are built as 8-bit (Windows-1252) text and written as such.
    std::map<std::string, std::string> wordPages_;
    KeywordProject* project_ = nullptr;
    KeywordSessionSource* sessions_ = nullptr;
    EntryPageSessions entrySessions_;
    bool paidClicksSeen_ = false;
    std::int32_t targetId_ = -1;
    std::string mainPage_;
    JobHost* progress_ = nullptr;
    std::size_t candidateCount_ = 0;
    std::vector<std::pair<std::string, double>> tokenValues_;
    std::size_t reportedWords_ = 0;
    bool Cancelled() const;
    TallyRoom room_;
};

// The keyword-exclusion job's body (the job thread tells the host it finished): scores,
// simulates and builds the pages, reporting through host.
void KWOptimizerThreadProc(KWOptimizer& optimiser, JobHost& host);

// The words of a phrase (SplitPhraseWords) followed by every pair of adjacent words joined by
// one blank.
void KeywordTokens(std::string_view phrase, std::vector<std::string>& tokens);

// The score of a ratio against the average (0 below 0.25 up to 100 from 2.3 on; a ratio equal
// to a bound takes the next row).
int KeywordScoreOfRatio(double ratio);

// A word as a file name: reversible, no separator, NUL, leading dot or "..", at most 200 bytes.
std::string KeywordFileName(std::string_view word);

} // namespace quarn
