// The report engine of a run (`ReportEngine`): at the end of the scan it computes the referrer
// reports of the project, one result table "r_<id>" per report task, with their TABLES_TOTAL
// rows, per-row distributions, click-path references, visitor records for the date window and
// the search-phrase and word-set numbers of the sessions. Each task runs on its own: a task that
// fails leaves no table behind and the others still run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "output/EngineReport.h"
#include "output/EngineSessions.h"
#include "output/ReportEngineDocument.h"
#include "reports/ResultTables.h"
#include "store/DBInterface.h"
#include "visitors/ReportTask.h"

namespace quarn {

class ActionResult;
class ClickPathSession;
class CookieManager;
class ReportEngine;
class ReportFilterCondition;
class TextDictionary;

inline constexpr const char* kDistributionTable = "F_AVG_NB_PAGES_PER_VIS_VALUES";
inline constexpr int kDistributionKeyWidth = 16;
// The key of a row's distribution records, as "r%3.3ld-%7.7ld-%2.2d" of (report id, row, 0)
// puts it (with its zero, before the field cuts it); its length.
inline constexpr std::size_t kDistributionKeyRoom = 32;
std::size_t PutDistributionKey(char (&key)[kDistributionKeyRoom], std::int32_t reportId, std::int32_t row);

// The key-row reports that write their rows' click-path references and visitor records.
inline bool KeyRowsWriteReferences(std::int32_t reportId) {
    return reportId == 16 || reportId == 18 || reportId == 19 || reportId == 21;
}

// The column codes the builders give a meaning.
inline constexpr int kCodeVisits = 0;       // NB_PAGES_ACCESSED
inline constexpr int kCodeAvgPages = 32;    // F_AVG_NB_PAGES_PER_VIS
inline constexpr int kCodeOwnerKey = 74;    // F_OWNER_PRIMARY_KEY
inline constexpr int kCodeHits = 79;        // F_NB_HITS
inline constexpr int kCodeSessions = 81;    // F_NB_VISITS
inline constexpr int kCodeReturning = 100;  // F_RETURNING_VISITOR
inline constexpr int kCodePaidSearch = 114; // F_PAID_SEARCH
inline constexpr int kCodeAvgTime = 116;    // F_AVG_TIME_SESS
inline constexpr int kCodeCookies = 135;    // F_PERCENT_ACCEPT_COOKIES
inline constexpr int kCodePrice = 136;      // F_KEYWORDS_PRICE
inline constexpr int kCodeFirstRank = 200;  // the per-engine rank columns 200 to 250
inline constexpr int kCodeLastRank = 250;

inline constexpr const char* kDisplayNetworkUsersFileName = "adwords_usrs";
// The longest line the paid-visitor reader takes, without its line break.
inline constexpr std::size_t kPaidVisitorLineLimit = 399997;

// One paid display-network click of a visitor, and the visitor as "adwords_usrs" holds it.
struct DisplayNetworkClick {
    std::int32_t time = 0;
    std::int32_t pageId = -1;
    std::string referrer;
    std::string clickId; // empty for an excluded visitor
};
struct DisplayNetworkVisitor {
    std::int32_t reference = -1; // -1: an excluded session
    std::string address, cookie;
    std::int32_t browserNumber = -1;
    bool spider = false, ipv6 = false, marked = false;
    std::int32_t stayTime = 0; // -1 for an excluded session
    std::vector<DisplayNetworkClick> clicks;
};
// "[*]reference\taddress\tcookie\tspider\tipv6\tbrowser\tstay\t{{time\tpage\treferrer\tclick\t},...}\n",
// texts escaped by the work-file rule; clicks that would make the line longer than limit are
// left out (cut tells).
std::string FormatDisplayNetworkLine(const DisplayNetworkVisitor& visitor, std::size_t limit, bool& cut);

// What one GenerateReports did, for the run benchmark and the tests.
struct ReportEngineFigures {
    double seconds = 0;              // 0 when the run starts
    std::int32_t tasks = 0;          // tasks whose builder wrote its report
    std::int64_t rows = 0;           // rows of the result tables
    std::int64_t visitorRecords = 0; // records of the date-window files
};
// Called when GenerateReports starts (starting true, figures zero) and when it ends; empty: none.
using ReportEngineObserver = std::function<void(const ReportEngineFigures&, bool starting)>;
ReportEngineObserver& ReportEngineObserverHook();

// What one task computed, complete before anything is written; its Write stores it at the
// task's turn, on the run's thread.
class EngineTaskOutput {
  public:
    virtual ~EngineTaskOutput() = default;
    virtual void Write(ReportEngine& engine) = 0;
    // After Write: work of the output goes on beside the run (a commit waits for it), so the
    // engine keeps the output until its commits are joined.
    virtual bool StillWorking() const { return false; }
};

// The output of a builder whose report is all it writes.
class EngineReportOutput final : public EngineTaskOutput {
  public:
    EngineReport report;
    void Write(ReportEngine& engine) override;
};

// What a builder reads of its task while it computes: each task has its own, so that tasks can
// compute side by side.
struct EngineTaskContext {
    std::vector<std::int32_t> codes; // the task's column codes
    const ReportFilterCondition* rowFilter = nullptr;
    bool hasAvgPagesColumn = false;
    bool wordSetMode = false;
};

class ReportEngine final : public ReferrerReportEngine {
  public:
    // caption is not used (the run passes "Reports on Referers"); storePath: the run's store.
    ReportEngine(ReportEngineDocument& document, std::string_view caption, std::filesystem::path storePath);
    // The same, owning its document.
    ReportEngine(std::unique_ptr<ReportEngineDocument> document, std::string_view caption,
                 std::filesystem::path storePath);
    ~ReportEngine() override;
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    void SetClickPathStore(const std::filesystem::path& path) override { clickPathStorePath_ = path; }
    void SetOutputFolder(const std::filesystem::path& folder) override { outputFolder_ = folder; }
    void SetEntryTable(EntryPage* root) override { entryTable_ = root; }
    void SetSessionReferrerTypes(const ReferrerTypeMap* types) override { sessionReferrerTypes_ = types; }
    void SetReportTasks(const std::vector<ReportTask>& tasks) override { tasks_ = tasks; }
    void SetSourceTable(SearchEngineDef* engines, int count) override {
        searchEngines_ = engines;
        searchEngineCount_ = engines ? count : 0;
    }
    void SetScanContext(const TextMap<std::string>* wordSetTexts) override { scanContext_ = wordSetTexts; }
    void SetAuthUsersManager(AuthUsersManager* users) override { authUsersManager_ = users; }
    void SetStorePath(const std::filesystem::path& path) { storePath_ = path; }
    void SetDateRange(std::string from, std::string to) {
        dateFromText_ = std::move(from);
        dateToText_ = std::move(to);
    }

    // Runs every task whose definition exists and is on. Throws QuarnError when the store can
    // neither be found nor created (no report is written then); a task that fails ends with a
    // message and leaves nothing of its report in the store.
    void GenerateReports(JobHost* progress) override;
    void JoinWritesLater() override { writesLater_ = true; }
    void JoinWrites() override { JoinAsides(); }
    void PrepareSessions() override;
    int ComputeThreads() const override { return std::max(1, doc_.ReportThreads()); }

    // The layout of "r_<id>" from the current task's column codes: PRIMARY_KEY, then one field
    // per code; the columns rangeFirst..rangeLast (-1: none) take the next of names and are
    // numeric. Creates the table in the open store (an older table of the name is replaced)
    // and returns the first column's width when it is text, else 0; -1 when the store refused.
    int CreateReportTable(std::int32_t reportId, ResultTable& out, int rangeFirst = -1, int rangeLast = -1,
                          const std::vector<std::string>& names = {});
    // The layout alone, as CreateReportTable builds it, of the current codes or of codes.
    ResultTable LayoutReportTable(std::int32_t reportId, int rangeFirst = -1, int rangeLast = -1,
                                  const std::vector<std::string>& names = {}) const;
    ResultTable LayoutReportTable(std::int32_t reportId, const std::vector<std::int32_t>& codes,
                                  int rangeFirst = -1, int rangeLast = -1,
                                  const std::vector<std::string>& names = {}) const;
    // The column codes the table writers read (a task's while it runs); null: none.
    void SetFieldCodes(const std::vector<std::int32_t>* codes) { fieldCodes_ = codes; }
    // One TABLES_TOTAL row of the table (an older row of the table is replaced).
    bool WriteTablesTotal(std::string_view table, const std::vector<TableTotal>& totals);

    const std::filesystem::path& ClickPathRefsPath() const { return clPathRefsPath_; }
    const std::vector<ReportTask>& Tasks() const { return tasks_; }
    DBInterface& Store() { return store_; }
    const std::filesystem::path& StorePath() const { return storePath_; }
    std::int32_t DistributionCounter() const { return distributionCounter_; }
    const ReportEngineFigures& Figures() const { return figures_; }
    // What the builders count of a session; null for a number the entry table does not have.
    const SessionFacts* Facts(std::int32_t session) const { return facts_.At(session); }
    // A session's reference in the click-path store: -1 for an excluded session.
    std::int32_t SessionReference(std::int32_t session) const { return session + sessionBase_ + 1; }

    // The builders; each computes its whole report and writes nothing: the output it returns
    // is written at the task's turn.
    std::unique_ptr<EngineTaskOutput> doReport0(const EngineTaskContext& task, SearchEngineDef* engines,
                                                int count, std::int32_t reportId) const;
    std::unique_ptr<EngineTaskOutput> doReport1(const EngineTaskContext& task, const RefererStatMap* source,
                                                std::int32_t reportId);
    std::unique_ptr<EngineTaskOutput> doReport3(const EngineTaskContext& task,
                                                const ReferrerTypeCounters* counters,
                                                std::int32_t reportId) const;
    std::unique_ptr<EngineTaskOutput> doReport4(const EngineTaskContext& task, const RefererStatMap* pages,
                                                const RefererStatMap* externalReferrers,
                                                const EntryPageMap* noReferrer, const EntryPageMap* internal,
                                                std::int32_t reportId, std::int32_t defSortCol) const;
    std::unique_ptr<EngineTaskOutput> doReport5(const EngineTaskContext& task, const RefererStatMap* source,
                                                int mode, std::int32_t reportId,
                                                std::int32_t defSortCol) const;
    std::unique_ptr<EngineTaskOutput> doReport6(const EngineTaskContext& task, const RefererStatMap* engines,
                                                const RefererStatMap* pages, std::int32_t reportId,
                                                std::int32_t defSortCol) const;
    std::unique_ptr<EngineTaskOutput> doReport7(const EngineTaskContext& task, EntryPage* root,
                                                const GlobalReportsDefinition& definition);
    // By session number: whether the display-network report must read the session in order
    // (the others are done); empty when every session is read in order.
    std::vector<char> SessionsThatMayClick(EntryPage* root, const GlobalReportsDefinition& definition) const;
    // Appends the visitors to the paid-visitor file; false (after a message) when it failed.
    bool WritePaidVisitorFile(const std::vector<DisplayNetworkVisitor>& visitors);

    // The mode of a two-level report from its first two column codes: 0 the pages, 1 the
    // phrases (or word sets), 2 the detailed referrers of each entry.
    static int TwoLevelMode(std::int32_t c0, std::int32_t c1);

  private:
    friend class KeyRowBuilder;
    friend class EngineReportOutput;
    friend class DisplayNetworkOutput;
    // The task's definition when it is on, with its progress texts shown; null: the task is off.
    const GlobalReportsDefinition* BeginTask(const ReportTask& task);
    // Computes the task's report (the builder's errors are thrown).
    std::unique_ptr<EngineTaskOutput> ComputeTask(const ReportTask& task,
                                                  const GlobalReportsDefinition& definition);
    // Writes what the task computed, or shows why it could not be generated; compute gives the
    // output and throws the builder's errors.
    void FinishTask(const ReportTask& task,
                    const std::function<std::unique_ptr<EngineTaskOutput>()>& compute);
    // The task computed and written at its turn, on the run's thread.
    void RunAtTurn(const ReportTask& task);
    // The tasks in turn, computing up to `threads` of them at once; a task that changes what
    // others read computes alone.
    void RunTasksAhead(int threads);
    // The task must compute while no other task does (it changes the sessions others read, or
    // reads what an earlier task of its report writes).
    bool ComputesAlone(std::size_t index) const;
    // About how long the task computes, in visits read: only the order of the weights counts.
    static std::size_t ComputeWeight(const ReportTask& task);
    // Runs a file write no later step reads and that shows no message: beside the run when
    // tasks compute ahead (JoinAsides waits for it), else at once.
    void WriteAside(std::function<void()> write);
    // As above, for a write that tells whether it succeeded: when it did not, the messages are
    // shown at once, or where JoinAsides waits for the write.
    void WriteAside(std::function<bool()> write, std::vector<std::string> failure);
    // Writes (unless prepared), flushes and moves a report's visitor records over their file:
    // beside the run when tasks compute ahead, so that the turn does not wait for the disk
    // (JoinAsides waits for it and then tells a failure as the turn would have), else at once.
    // False when a commit made at once failed (its message shown).
    // madeFirst, when given, ends the making of the records (it throws what the making did):
    // the commit calls it first, and the records count once it is joined.
    bool CommitRecordsAside(std::unique_ptr<RecPerTimeConverter> records, const std::string& table,
                            std::function<void()> madeFirst = {});
    void JoinAsides();
    // The records made beside their reports' turns are done (they read the statistics) and
    // counted, and the reports kept for them go; their commits may still go on.
    void SettleRecords();
    bool writesLater_ = false;
    // Reads the click-path store's dictionary of a task numbering its rows there (18, 19), on
    // the run's thread before the task computes.
    void PrepareDictionary(std::int32_t reportId);
    // The goal ids of the definition's goal columns, in column order.
    static std::vector<std::int32_t> GoalColumnIds(const GlobalReportsDefinition& definition);
    CookieManager* Cookies() const { return cookieManager_; }
    // The report's definition (QuarnError when it is missing) and the layout of its table from
    // the task's codes, at least `columns` of them (QuarnError with fewer); the named range
    // as LayoutReportTable takes it.
    const GlobalReportsDefinition& BeginReport(const EngineTaskContext& task, std::int32_t reportId,
                                               EngineReport& report, std::size_t columns = 1,
                                               int rangeFirst = -1, int rangeLast = -1,
                                               const std::vector<std::string>& names = {}) const;
    // Drops the named table again after a failed write, so that no half report stays.
    void DropTable(const std::string& name);
    // The distribution records of a row (its pages values in ascending order) under the row's
    // key; WriteReport numbers them on from the run's counter.
    static void AddDistribution(EngineReport& report, std::int32_t reportId, std::int32_t row,
                                const ValueStats& pages);
    // The same from the (value, users) pairs in ascending value order.
    static void AddDistribution(EngineReport& report, std::int32_t reportId, std::int32_t row,
                                const std::vector<std::pair<std::int32_t, std::int32_t>>& frequencies);
    // Writes a computed report: the table and its rows, the distribution records, the index,
    // the totals (the table is dropped again and QuarnError thrown when the store refuses any
    // of them), then the references and the visitor records.
    void WriteReport(EngineReport& report);
    // The row's references to its sessions (-1 for an excluded session) after the report's
    // others; the number of those sessions that came through a paid click.
    std::int32_t AddReferences(EngineReport& report, std::int32_t row, const SessionSet& sessions) const;
    // A goal cell from column k of the row's counts: "   ?  " while the rate is undefined and
    // the column has conversions, "0.00" when it has none.
    static void PutRowGoalCell(unsigned char* cell, const ActionResult& goals, int k);
    // The row's result over the sessions that are not excluded: every goal clone of a session
    // that matches a column counts; the denominators are those sessions.
    ActionResult GoalsOver(const SessionSet& sessions, const std::vector<std::int32_t>& goalIds) const;

    std::unique_ptr<ReportEngineDocument> ownedDoc_;
    ReportEngineDocument& doc_;
    std::int32_t sessionBase_ = -1; // read when the run starts
    SessionFactsTable facts_;       // taken when the run starts, or by PrepareSessions
    bool factsPrepared_ = false;    // facts_ holds PrepareSessions' facts for the next run
    ReportEngineFigures figures_;
    std::filesystem::path outputFolder_;
    std::int32_t distributionCounter_ = 0;
    DBInterface store_;
    DBInterface store2_;
    std::filesystem::path clickPathStorePath_;
    std::filesystem::path clPathRefsPath_;
    SearchEngineDef* searchEngines_ = nullptr;
    int searchEngineCount_ = 0;
    EntryPage* entryTable_ = nullptr;
    const ReferrerTypeMap* sessionReferrerTypes_ = nullptr;
    const std::vector<std::int32_t>* fieldCodes_ = nullptr;
    std::string dateFromText_, dateToText_;
    JobHost* progress_ = nullptr;
    std::vector<ReportTask> tasks_;
    std::filesystem::path storePath_;
    const TextMap<std::string>* scanContext_ = nullptr;
    CookieManager* cookieManager_ = nullptr;
    AuthUsersManager* authUsersManager_ = nullptr;
    // The dictionary numbers of the run: the last number given to a phrase and a word set
    // (-2 until the dictionary was read).
    std::int32_t phraseCounter_ = -2;
    std::int32_t wordSetCounter_ = -2;
    // Without a cookie manager: the dictionary read for the word sets [0] and phrases [1],
    // until their task takes it.
    std::unique_ptr<TextDictionary> localDictionaries_[2];
    int threads_ = 1;
    std::vector<std::thread> asides_;
    // A visitor-record file committed beside the run, and what its turn would have said when
    // it failed.
    struct RecordCommit {
        std::thread thread;
        std::unique_ptr<RecPerTimeConverter> records;
        std::function<void()> madeFirst;
        std::promise<void> made; // set once madeFirst returned, madeRecords with it
        std::future<void> madeDone = made.get_future();
        std::int32_t madeRecords = 0;
        bool counted = false;
        std::string failure; // the commit's message, when it failed
        std::string title, table;
        bool ok = false;
    };
    std::vector<std::unique_ptr<RecordCommit>> commits_;
    // Outputs written whose work goes on (StillWorking), kept until the commits are joined.
    std::vector<std::unique_ptr<EngineTaskOutput>> working_;
    struct ToldWrite {
        std::thread thread;
        std::vector<std::string> failure;
        bool ok = false;
    };
    std::vector<std::unique_ptr<ToldWrite>> toldWrites_;
    std::string writingTitle_; // the title of the task whose output is being written
};

// The engine a run's referrer manager asks its document for.
std::unique_ptr<ReferrerReportEngine> MakeReportEngine(std::unique_ptr<ReportEngineDocument> document,
                                                       std::string_view caption,
                                                       const std::filesystem::path& storePath);

} // namespace quarn
