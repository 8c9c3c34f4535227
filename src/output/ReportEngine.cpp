#include "output/ReportEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "output/GoalCounting.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "reports/AheadTasks.h"
#include "reports/ClickPathRefs.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "store/LookupCaches.h"
#include "store/ReportFieldCode.h"
#include "store/TextDictionary.h"
#include "visitors/CookieManager.h"
#include "visitors/RunDictionaryLoads.h"

namespace quarn {

namespace {

// The column codes of a task: its list up to the closing -1, or the definition's columns when
// the task carries none.
std::vector<std::int32_t> TaskCodes(const ReportTask& task, const GlobalReportsDefinition& definition) {
    std::vector<std::int32_t> codes;
    for (std::int32_t code : task.fieldCodes) {
        if (code == kNoReportField) break;
        codes.push_back(code);
    }
    if (codes.empty())
        for (const FieldReportsDefinition& c : definition.columns)
            if (c.fieldCode != kNoReportField) codes.push_back(c.fieldCode);
    return codes;
}

} // namespace

ReportEngine::ReportEngine(ReportEngineDocument& document, std::string_view, std::filesystem::path storePath)
    : doc_(document), storePath_(std::move(storePath)) {
    if (storePath_.has_parent_path()) clPathRefsPath_ = ClickPathRefsFile(storePath_);
}

ReportEngine::ReportEngine(std::unique_ptr<ReportEngineDocument> document, std::string_view caption,
                           std::filesystem::path storePath)
    : ReportEngine(*document, caption, std::move(storePath)) {
    ownedDoc_ = std::move(document);
}

ReportEngine::~ReportEngine() { JoinAsides(); }

std::unique_ptr<ReferrerReportEngine> MakeReportEngine(std::unique_ptr<ReportEngineDocument> document,
                                                       std::string_view caption,
                                                       const std::filesystem::path& storePath) {
    return std::make_unique<ReportEngine>(std::move(document), caption, storePath);
}

ReportEngineObserver& ReportEngineObserverHook() {
    static ReportEngineObserver observer;
    return observer;
}

void ReportEngine::GenerateReports(JobHost* progress) {
    const auto started = std::chrono::steady_clock::now();
    figures_ = {};
    if (ReportEngineObserverHook()) ReportEngineObserverHook()(figures_, true);
    struct Report {
        ReportEngine& e;
        std::chrono::steady_clock::time_point started;
        ~Report() {
            e.figures_.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (ReportEngineObserverHook()) ReportEngineObserverHook()(e.figures_, false);
        }
    } report{*this, started};
    progress_ = progress;
    cookieManager_ = doc_.Cookies();
    sessionBase_ = doc_.SessionNumberBase(clickPathStorePath_);
    if (!std::exchange(factsPrepared_, false)) {
        // The standard report run may still be taking its views of the sessions.
        WaitForSessionReaders(entryTable_);
        facts_.Build(entryTable_);
    }
    std::error_code ec;
    if (!std::filesystem::exists(storePath_, ec) && store_.createDatabase(storePath_) != 0)
        throw QuarnError("The report store " + storePath_.string() + " cannot be created.");
    if (store_.openDatabase(storePath_) < 0)
        throw QuarnError("The report store " + storePath_.string() + " cannot be opened.");
    // The files committed beside the run touch no store: their commits are waited for last, so
    // that they go on while the store's queued writes settle.
    struct JoinOnExit {
        ReportEngine& e;
        ~JoinOnExit() {
            if (e.writesLater_)
                e.SettleRecords();
            else
                e.JoinAsides();
        }
    } join{*this};
    struct CloseOnExit {
        DBInterface& store;
        const std::filesystem::path& path;
        ~CloseOnExit() { store.closeDatabase(path); }
    } close{store_, storePath_};
    threads_ = std::max(1, doc_.ReportThreads());
    if (threads_ > 1 && tasks_.size() > 1) {
        RunTasksAhead(threads_);
        return;
    }
    for (const ReportTask& task : tasks_)
        RunAtTurn(task);
}

void ReportEngine::PrepareSessions() {
    factsPrepared_ = false;
    try {
        WaitForSessionReaders(entryTable_);
        facts_.Build(entryTable_);
        factsPrepared_ = true;
    } catch (...) { // built again when the run starts, which tells the failure
    }
}

void ReportEngine::RunAtTurn(const ReportTask& task) {
    const GlobalReportsDefinition* definition = BeginTask(task);
    if (!definition) return;
    FinishTask(task, [&] {
        PrepareDictionary(task.reportId);
        return ComputeTask(task, *definition);
    });
}

void ReportEngine::WriteAside(std::function<void()> write) {
    if (threads_ <= 1) {
        write();
        return;
    }
    try {
        asides_.emplace_back([write] {
            // An error escaping the thread would end the program; the write is then left undone,
            // as a write that fails leaves its file as it was.
            try {
                write();
            } catch (...) {
            }
        });
    } catch (const std::system_error&) {
        write(); // no thread to be had: at once
    }
}

void ReportEngine::WriteAside(std::function<bool()> write, std::vector<std::string> failure) {
    toldWrites_.push_back(std::make_unique<ToldWrite>());
    ToldWrite& w = *toldWrites_.back();
    w.failure = std::move(failure);
    const auto run = [&w, write] {
        try {
            w.ok = write();
        } catch (...) {
            w.ok = false;
        }
    };
    if (threads_ > 1) {
        try {
            w.thread = std::thread(run);
            return;
        } catch (const std::system_error&) {
        }
    }
    run(); // at once
    // Out of the list before any message, so that a message that throws is never shown again
    // where JoinAsides tells the failures.
    const std::unique_ptr<ToldWrite> done = std::move(toldWrites_.back());
    toldWrites_.pop_back();
    if (!done->ok)
        for (const std::string& message : done->failure)
            ShowMessage(message);
}

bool ReportEngine::CommitRecordsAside(std::unique_ptr<RecPerTimeConverter> records, const std::string& table,
                                      std::function<void()> madeFirst) {
    if (threads_ <= 1) {
        if (madeFirst) {
            madeFirst();
            figures_.visitorRecords += records->CommittedRecords();
        }
        return records->CommitRecordFile();
    }
    commits_.push_back(std::make_unique<RecordCommit>());
    RecordCommit& c = *commits_.back();
    c.records = std::move(records);
    c.madeFirst = std::move(madeFirst);
    c.title = writingTitle_;
    c.table = table;
    const auto commit = [&c] {
        bool made = true;
        try {
            if (c.madeFirst) c.madeFirst();
        } catch (...) {
            made = false;
        }
        c.madeRecords = c.records->CommittedRecords();
        c.made.set_value();
        try {
            c.ok = made && c.records->CommitRecordFileQuietly();
        } catch (...) {
            c.ok = false;
        }
        // The records' room goes at once, not when the commit is joined.
        try {
            if (!c.ok) c.failure = c.records->CommitFailure();
        } catch (...) {
        }
        c.records.reset();
    };
    try {
        c.thread = std::thread(commit);
    } catch (const std::system_error&) {
        commit(); // no thread to be had: at once, told at the join all the same
    }
    return true;
}

void ReportEngine::SettleRecords() {
    for (const auto& c : commits_) {
        if (!c->madeFirst || c->counted) continue;
        c->madeDone.wait();
        figures_.visitorRecords += c->madeRecords;
        c->counted = true;
    }
    working_.clear();
}

void ReportEngine::JoinAsides() {
    for (std::thread& t : asides_)
        t.join();
    asides_.clear();
    std::vector<std::unique_ptr<ToldWrite>> told;
    told.swap(toldWrites_);
    for (const auto& w : told)
        if (w->thread.joinable()) w->thread.join();
    for (const auto& w : told)
        for (std::size_t m = 0; !w->ok && m < w->failure.size(); ++m)
            try {
                ShowMessage(w->failure[m]);
            } catch (...) {
            }
    std::vector<std::unique_ptr<RecordCommit>> commits;
    commits.swap(commits_);
    for (const auto& c : commits)
        if (c->thread.joinable()) c->thread.join();
    // Their outputs were kept for them.
    working_.clear();
    for (const auto& c : commits) {
        if (c->madeFirst && !c->counted) figures_.visitorRecords += c->madeRecords;
        if (c->ok) continue;
        try {
            ShowMessage(c->failure);
            ShowMessage("The report \"" + c->title + "\" could not be generated: The visitor records of " +
                            c->table + " could not be written.",
                        MsgIcon::Exclamation);
        } catch (...) {
        }
    }
}

std::size_t ReportEngine::ComputeWeight(const ReportTask& task) {
    std::size_t visits = 0;
    for (const RefererStatMap* source : {task.source1, task.source2})
        if (source)
            for (const auto& entry : *source)
                visits += entry.second.visits.size();
    // A report that keeps visitor records makes a record per visit beside its rows.
    const bool records = (task.kind == kReportKindKeyRows || task.kind == kReportKindKeyRowsPages) &&
                         KeyRowsWriteReferences(task.reportId);
    return records ? 2 * visits : visits;
}

bool ReportEngine::ComputesAlone(std::size_t index) const {
    const ReportTask& task = tasks_[index];
    // The display-network report consolidates the sessions' paid clicks as it reads them.
    if (task.kind == kReportKindDisplayNetwork) return true;
    // A second task of a report takes the dictionary numbers the first one writes.
    for (std::size_t i = 0; i < index; ++i)
        if (tasks_[i].reportId == task.reportId) return true;
    return false;
}

void ReportEngine::RunTasksAhead(int threads) {
    std::size_t first = 0;
    while (first < tasks_.size()) {
        std::size_t end = first;
        while (end < tasks_.size() && !ComputesAlone(end))
            ++end;
        {
            // The tasks up to the next one that computes alone, started ahead of their turn:
            // each reads only what no task writes, and every write is made here at its turn.
            AheadTasks<std::unique_ptr<EngineTaskOutput>> ahead;
            std::vector<const GlobalReportsDefinition*> definitions(end - first, nullptr);
            std::vector<std::pair<std::size_t, std::size_t>> byWeight; // (weight, task index)
            for (std::size_t i = first; i < end; ++i) {
                const ReportTask& task = tasks_[i];
                const GlobalReportsDefinition* definition = doc_.ReportDefinition(task.reportId);
                if (!definition || definition->IsOff()) continue;
                definitions[i - first] = definition;
                PrepareDictionary(task.reportId);
                byWeight.emplace_back(ComputeWeight(task), i);
            }
            // The workers take the heaviest first: begun in turn, the longest report would start
            // last and hold up every turn after its own. The run's thread computes a light task
            // itself when it reaches one no worker took yet.
            std::stable_sort(byWeight.begin(), byWeight.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [weight, i] : byWeight) {
                const ReportTask& task = tasks_[i];
                const GlobalReportsDefinition* definition = definitions[i - first];
                ahead.Add(static_cast<int>(i),
                          [this, &task, definition] { return ComputeTask(task, *definition); });
            }
            // The display-network report changes the sessions' paid clicks, which the tasks
            // before it may read: it is computed once they all are, beside the writes of their
            // results, which read none of what it changes.
            const bool display = end < tasks_.size() && tasks_[end].kind == kReportKindDisplayNetwork;
            const GlobalReportsDefinition* after = nullptr;
            if (display) {
                after = doc_.ReportDefinition(tasks_[end].reportId);
                if (after && after->IsOff()) after = nullptr;
                if (after)
                    ahead.AddAfterAll(static_cast<int>(end), [this, &task = tasks_[end], after] {
                        return ComputeTask(task, *after);
                    });
            }
            ahead.Start(threads - 1);
            for (std::size_t i = first; i < end; ++i) {
                if (!definitions[i - first]) continue;
                BeginTask(tasks_[i]);
                FinishTask(tasks_[i], [&] { return ahead.Take(static_cast<int>(i)); });
            }
            // Its files read none of those written aside.
            if (after) {
                BeginTask(tasks_[end]);
                FinishTask(tasks_[end], [&] { return ahead.Take(static_cast<int>(end)); });
            }
            if (display) {
                first = end + 1;
                continue;
            }
        }
        if (end == tasks_.size()) break;
        // The files written aside belong to the reports that may run twice.
        JoinAsides();
        RunAtTurn(tasks_[end]);
        first = end + 1;
    }
}

const GlobalReportsDefinition* ReportEngine::BeginTask(const ReportTask& task) {
    const GlobalReportsDefinition* definition = doc_.ReportDefinition(task.reportId);
    if (!definition || definition->IsOff()) return nullptr;
    if (progress_) {
        progress_->SetProgressText("Generating Report:" + task.shortTitle);
        if (task.kind == kReportKindDisplayNetwork)
            progress_->SetProgressText("Generating Report:" + definition->title);
    }
    return definition;
}

std::unique_ptr<EngineTaskOutput> ReportEngine::ComputeTask(const ReportTask& task,
                                                            const GlobalReportsDefinition& definition) {
    EngineTaskContext context;
    context.codes = TaskCodes(task, definition);
    context.rowFilter = task.rowFilter;
    const std::vector<std::int32_t>& codes = context.codes;
    switch (task.kind) {
    case kReportKindEngines:
        return doReport0(context, searchEngines_, searchEngineCount_, task.reportId);
    case kReportKindReferrerTypes:
        for (std::int32_t code : codes)
            if (code == kCodeAvgPages) context.hasAvgPagesColumn = true;
        return doReport3(context, task.source3Counters, task.reportId);
    case kReportKindEntryPages:
        return doReport4(context, task.source1, task.source2, task.source3EntryNoReferrer,
                         task.source3EntryInternal, task.reportId, task.defSortCol);
    case kReportKindTwoLevel: {
        const std::int32_t c0 = codes.size() > 0 ? codes[0] : -1, c1 = codes.size() > 1 ? codes[1] : -1;
        context.wordSetMode = c0 == 3 || c1 == 3;
        return doReport5(context, task.source1, TwoLevelMode(c0, c1), task.reportId, task.defSortCol);
    }
    case kReportKindPagesByEngine:
        return doReport6(context, task.source1, task.source2, task.reportId, task.defSortCol);
    case kReportKindDisplayNetwork:
        return doReport7(context, entryTable_, definition);
    case kReportKindKeyRowsPages:
    case kReportKindKeyRows:
        for (std::int32_t code : codes)
            if (code == kCodeAvgPages) context.hasAvgPagesColumn = true;
        return task.source1 ? doReport1(context, task.source1, task.reportId) : nullptr;
    default:
        return nullptr; // kinds without a builder write nothing
    }
}

void ReportEngine::FinishTask(const ReportTask& task,
                              const std::function<std::unique_ptr<EngineTaskOutput>()>& compute) {
    const std::string title =
        task.shortTitle.empty() ? "report " + std::to_string(task.reportId) : task.shortTitle;
    std::string failure;
    try {
        if (std::unique_ptr<EngineTaskOutput> output = compute()) {
            writingTitle_ = title;
            output->Write(*this);
            if (output->StillWorking()) working_.push_back(std::move(output));
        }
        return;
    } catch (const std::bad_alloc&) {
        failure = "not enough memory";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    ShowMessage("The report \"" + title + "\" could not be generated: " + failure, MsgIcon::Exclamation);
}

std::vector<std::int32_t> ReportEngine::GoalColumnIds(const GlobalReportsDefinition& definition) {
    std::vector<std::int32_t> ids;
    for (const FieldReportsDefinition& c : definition.columns)
        if (IsGoalFieldCode(c.fieldCode)) ids.push_back(GoalIdOfCode(c.fieldCode));
    return ids;
}

ResultTable ReportEngine::LayoutReportTable(std::int32_t reportId, int rangeFirst, int rangeLast,
                                            const std::vector<std::string>& names) const {
    const std::vector<std::int32_t> none;
    return LayoutReportTable(reportId, fieldCodes_ ? *fieldCodes_ : none, rangeFirst, rangeLast, names);
}

ResultTable ReportEngine::LayoutReportTable(std::int32_t reportId, const std::vector<std::int32_t>& codes,
                                            int rangeFirst, int rangeLast,
                                            const std::vector<std::string>& names) const {
    ResultTable t;
    t.name = "r_" + std::to_string(reportId);
    t.fields.push_back(PrimaryKeyField());
    t.recordSize = 4;
    std::uint8_t type = FT_NUMERIC;
    int width = 4;
    std::size_t nextName = 0;
    for (std::size_t i = 0; i < codes.size() && codes[i] != kNoReportField; ++i) {
        const int code = codes[i];
        std::string name, word;
        std::int32_t catalogueWidth = 0;
        const int index = static_cast<int>(i);
        if (rangeFirst >= 0 && index >= rangeFirst && index <= rangeLast) {
            name = nextName < names.size() ? names[nextName] : "F_COLUMN_" + std::to_string(i);
            ++nextName;
            word = "numeric";
        } else {
            GetFieldSqlType(code, name, word, catalogueWidth, doc_.WideText());
        }
        if (word == "numeric") {
            type = FT_NUMERIC;
            width = 4;
        } else if (word == "numericShort") {
            type = FT_NUMERIC_SHORT;
            width = 2;
        } else if (word == "double") {
            type = FT_DOUBLE;
            width = 8;
        } else if (word.compare(0, 7, "varchar") == 0 && catalogueWidth > 0) {
            type = FT_TEXT;
            width = catalogueWidth;
            if (i == 0) t.keyWidth = width;
        } // an unknown type word keeps the type and width of the field before it
        ResultTable::Column col;
        col.code = code;
        col.field = static_cast<int>(t.fields.size());
        col.offset = t.recordSize;
        col.width = width;
        col.type = type;
        t.recordSize += width;
        t.fields.emplace_back(type, width, name);
        if (IsGoalFieldCode(code)) t.goalIds.push_back(GoalIdOfCode(code));
        t.columns.push_back(col);
    }
    return t;
}

int ReportEngine::CreateReportTable(std::int32_t reportId, ResultTable& out, int rangeFirst, int rangeLast,
                                    const std::vector<std::string>& names) {
    out = LayoutReportTable(reportId, rangeFirst, rangeLast, names);
    if (StoreHasTable(store_, storePath_, out.name)) {
        if (store_.selectDatabase(storePath_) != 0 || store_.dropTable(out.name) != 0) return -1;
    }
    if (store_.createTable(storePath_, out.name, out.fields) != 0) return -1;
    return out.keyWidth;
}

bool ReportEngine::WriteTablesTotal(std::string_view table, const std::vector<TableTotal>& totals) {
    return WriteTableTotals(store_, storePath_, table, totals);
}

void ReportEngine::DropTable(const std::string& name) {
    if (StoreHasTable(store_, storePath_, name) && store_.selectDatabase(storePath_) == 0)
        store_.dropTable(name);
}

} // namespace quarn

namespace quarn {

namespace {

FieldList DistributionFields() {
    return {PrimaryKeyField(), FieldDescriptor(FT_TEXT, kDistributionKeyWidth, "KEY"),
            FieldDescriptor(FT_NUMERIC, 4, "NB_PAGES"), FieldDescriptor(FT_NUMERIC, 4, "NB_USERS")};
}

// The records in their order, numbered on from base, each made in the page it is written with.
int InsertDistribution(DBInterface& store, const StorePath& path, const EngineReport& report,
                       std::int32_t base) {
    std::vector<std::span<const DistributionRecord>> pieces;
    report.distribution.ForEachPiece(
        [&pieces](std::span<const DistributionRecord> p) { pieces.push_back(p); });
    std::size_t piece = 0, at = 0;
    // A row's records follow each other: its key is made once.
    char key[kDistributionKeyRoom];
    std::size_t keyLength = 0;
    std::int32_t keyRow = 0;
    bool haveKey = false;
    // The store asks for the records once and in order.
    return store.insertRecordRuns(
        path, kDistributionTable, report.distribution.Size(), kDistributionRecord,
        [&](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
            for (std::size_t i = first; i < first + n; ++i, dst += stride) {
                while (at == pieces[piece].size()) {
                    ++piece;
                    at = 0;
                }
                const DistributionRecord& r = pieces[piece][at++];
                const std::int32_t id = report.distributionReportId;
                if (haveKey && r.row == keyRow + 1 && keyRow >= 0 && r.row <= 9999999 && id >= 0 &&
                    id <= 999) {
                    // The next row: "rIII-RRRRRRR-00" counts on in its row digits.
                    for (std::size_t d = 11; d >= 5 && ++key[d] > '9'; --d)
                        key[d] = '0';
                    keyRow = r.row;
                } else if (!haveKey || r.row != keyRow) {
                    // The key keeps to its field: a report id or row number wider than its
                    // digits is cut.
                    keyLength =
                        std::min<std::size_t>(PutDistributionKey(key, report.distributionReportId, r.row),
                                              kDistributionKeyWidth - 1);
                    keyRow = r.row;
                    haveKey = true;
                }
                le::PutI32(dst, base + static_cast<std::int32_t>(i) + 1);
                std::memcpy(dst + 4, key, keyLength);
                le::PutI32(dst + 20, r.pages);
                le::PutI32(dst + 24, r.users);
            }
        });
}

// n with at least `digits` digits, zeros in front and a minus sign before them (printf's
// "%.<digits>ld"); the end of what was put.
char* PutDigits(char* out, std::int64_t n, int digits) {
    if (n < 0) *out++ = '-';
    const std::uint64_t v = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char text[20];
    const char* end = std::to_chars(text, text + sizeof text, v).ptr;
    for (auto count = end - text; count < digits; ++count)
        *out++ = '0';
    return std::copy(static_cast<const char*>(text), end, out);
}

} // namespace

std::size_t PutDistributionKey(char (&key)[kDistributionKeyRoom], std::int32_t reportId, std::int32_t row) {
    // Thousands of rows each take a key: printf's parsing of the format would be most of
    // their cost.
    char* out = key;
    *out++ = 'r';
    out = PutDigits(out, reportId, 3);
    *out++ = '-';
    out = PutDigits(out, row, 7);
    std::memcpy(out, "-00", 4);
    return static_cast<std::size_t>(out + 3 - key);
}

const GlobalReportsDefinition& ReportEngine::BeginReport(const EngineTaskContext& task, std::int32_t reportId,
                                                         EngineReport& report, std::size_t columns,
                                                         int rangeFirst, int rangeLast,
                                                         const std::vector<std::string>& names) const {
    const GlobalReportsDefinition* definition = doc_.ReportDefinition(reportId);
    if (!definition)
        throw QuarnError("The definition of report " + std::to_string(reportId) + " is missing.");
    report.table = LayoutReportTable(reportId, task.codes, rangeFirst, rangeLast, names);
    if (report.table.columns.size() < columns) throw QuarnError("The report has too few columns.");
    return *definition;
}

namespace {

template <class Frequencies>
void AddDistributionRecords(EngineReport& report, std::int32_t reportId, std::int32_t row,
                            const Frequencies& frequencies) {
    report.distributionReportId = reportId;
    for (const auto& [value, users] : frequencies) {
        report.distribution.PushBack({row, value, users});
        report.distributionPages += value;
        report.distributionUsers += users;
    }
}

} // namespace

void ReportEngine::AddDistribution(EngineReport& report, std::int32_t reportId, std::int32_t row,
                                   const ValueStats& pages) {
    AddDistributionRecords(report, reportId, row, pages.Frequencies());
}

void ReportEngine::AddDistribution(EngineReport& report, std::int32_t reportId, std::int32_t row,
                                   const std::vector<std::pair<std::int32_t, std::int32_t>>& frequencies) {
    AddDistributionRecords(report, reportId, row, frequencies);
}

void EngineReportOutput::Write(ReportEngine& engine) { engine.WriteReport(report); }

void ReportEngine::WriteReport(EngineReport& report) {
    const ResultTable& table = report.table;
    // The records are numbered in the order the reports are written, as if each had numbered
    // them on from the counter while it computed.
    const std::size_t distributionCount = report.distribution.Size();
    const std::int32_t distributionBase = distributionCounter_;
    distributionCounter_ += static_cast<std::int32_t>(distributionCount);
    if (StoreHasTable(store_, storePath_, table.name) &&
        (store_.selectDatabase(storePath_) != 0 || store_.dropTable(table.name) != 0))
        throw QuarnError("The table " + table.name + " cannot be replaced.");
    if (store_.createTable(storePath_, table.name, table.fields) != 0)
        throw QuarnError("The table " + table.name + " cannot be created.");
    const bool written =
        (report.rowCount == 0 || store_.insertRecords(storePath_, table.name, report.Rows()) == 0) &&
        (report.madeRowCount == 0 || store_.insertRecordRuns(storePath_, table.name, report.madeRowCount,
                                                             table.recordSize, report.madeRows) == 0) &&
        (distributionCount == 0 ||
         ((StoreHasTable(store_, storePath_, kDistributionTable) ||
           store_.createTable(storePath_, kDistributionTable, DistributionFields()) == 0) &&
          InsertDistribution(store_, storePath_, report, distributionBase) == 0)) &&
        (report.indexField < 0 ||
         store_.createIndex(storePath_, table.name, report.indexField, true, false) == 0) &&
        (!report.writeTotals || WriteTablesTotal(table.name, report.totals)) &&
        (!report.writeDistributionTotals ||
         WriteTablesTotal(table.name + "_table_avg", {{2, false, report.distributionPages, 0.0},
                                                      {3, false, report.distributionUsers, 0.0}}));
    if (!written) {
        DropTable(table.name);
        throw QuarnError("The rows of " + table.name + " could not be written.");
    }
    ++figures_.tasks;
    figures_.rows += static_cast<std::int64_t>(report.rowCount + report.madeRowCount);
    if (report.writeReferences && !clPathRefsPath_.empty()) {
        ClickPathRefBlock block(clPathRefsPath_, report.referencesId);
        report.referenceEntries.ForEachPiece(
            [&block](std::span<const std::int32_t> p) { block.AddEntries(p); });
        if (!block.Close())
            throw QuarnError("The click-path references of " + table.name + " could not be written.");
    }
    if (report.visitorRecords) {
        figures_.visitorRecords += report.visitorRecords->CommittedRecords();
        if (!CommitRecordsAside(std::move(report.visitorRecords), table.name))
            throw QuarnError("The visitor records of " + table.name + " could not be written.");
    }
}

} // namespace quarn

namespace quarn {

int ReportEngine::TwoLevelMode(std::int32_t c0, std::int32_t c1) {
    int mode = 0;
    if (c0 == 1 && c1 == 66) mode = 1;
    if (c0 == 1 && c1 == 2) mode = 0;
    if ((c0 == 2 || c0 == 10) && (c1 == 3 || c1 == 66)) mode = 1;
    if (c0 == 4 && c1 == 5) mode = 2;
    if (c0 == 3 && c1 == 2) mode = 0;
    return mode;
}

std::int32_t ReportEngine::AddReferences(EngineReport& report, std::int32_t row,
                                         const SessionSet& sessions) const {
    ChunkedList<std::int32_t>& words = report.referenceEntries;
    words.PushBack(row);
    words.PushBack(0);
    std::int32_t& count = words.Back(); // a value keeps its place as the list grows
    std::int32_t paid = 0;
    for (std::int32_t n : sessions) {
        const SessionFacts* s = Facts(n);
        if (!s) continue;
        words.PushBack(s->excluded ? -1 : SessionReference(n));
        ++count;
        if (s->paid) ++paid;
    }
    return paid;
}

void ReportEngine::PutRowGoalCell(unsigned char* cell, const ActionResult& goals, int k) {
    const double rate = goals.GetRate(k);
    if (rate < 0 && goals.GetConversions(k) > 0)
        PutGoalCell(cell, 0, true, goals.GetDenominator(k));
    else
        PutGoalCell(cell, rate < 0 ? 0.0 : rate, false, goals.GetDenominator(k));
}

ActionResult ReportEngine::GoalsOver(const SessionSet& sessions,
                                     const std::vector<std::int32_t>& goalIds) const {
    ActionResult goals(static_cast<int>(goalIds.size()));
    if (goalIds.empty()) return goals;
    goals.SetManagers(Cookies(), authUsersManager_);
    std::int32_t counted = 0;
    for (std::int32_t n : sessions) {
        const SessionFacts* s = Facts(n);
        if (!s || s->excluded) continue;
        AttachAllMatchingActions(goals, *s->entry, goalIds);
        ++counted;
    }
    if (counted != 0)
        for (int k = 0; k < goals.ColumnCount(); ++k)
            goals.SetDenominator(k, counted);
    return goals;
}

} // namespace quarn

namespace quarn {

void ReportEngine::PrepareDictionary(std::int32_t reportId) {
    if (reportId != 18 && reportId != 19) return;
    std::int32_t& counter = reportId == 19 ? phraseCounter_ : wordSetCounter_;
    if (counter != -2) return;
    if (CookieManager* cookies = Cookies()) {
        counter = reportId == 19 ? LoadSearchPhrases(clickPathStorePath_, *cookies)
                                 : LoadWordSets(clickPathStorePath_, *cookies);
    } else {
        auto local = std::make_unique<TextDictionary>();
        const bool wide = doc_.WideText();
        const LookupTableLayout layout = reportId == 19 ? SearchPhrasesTable(wide) : WordSetsTable(wide);
        counter = ReadNumberedTexts(clickPathStorePath_, layout,
                                    [&](std::int32_t n, std::string_view t) { local->Insert(t, n); });
        localDictionaries_[reportId == 19 ? 1 : 0] = std::move(local);
    }
    counter = std::max(counter, -1);
}

} // namespace quarn
