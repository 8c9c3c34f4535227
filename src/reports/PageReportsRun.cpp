#include "reports/PageReportsRun.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "config/GlobalReportsDefinition.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Prefetch.h"
#include "reports/AheadTasks.h"
#include "reports/ClickPathRows.h"
#include "reports/NotFoundReports.h"
#include "reports/PageHistory.h"
#include "reports/PageReports.h"
#include "reports/ResourceReport.h"
#include "reports/SearchQueryReport.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "util/FileTypeClassifier.h"
#include "visitors/Error404Manager.h"

namespace quarn {

namespace {

struct HistoryWrite {
    bool written = false;
    bool damaged = false;
};

// A page history file written and flushed beside the stored one ahead of its turn, for the day
// it was written for; moved in place at its turn. One that never is goes with it: the stored
// history stays as it was.
struct PreparedHistory {
    std::int32_t day = -1;
    std::filesystem::path written; // empty: it could not be written
    bool damaged = false;
    PreparedHistory() = default;
    PreparedHistory(PreparedHistory&& o) noexcept
        : day(o.day), written(std::exchange(o.written, {})), damaged(o.damaged) {}
    PreparedHistory& operator=(PreparedHistory&&) = delete;
    ~PreparedHistory() {
        std::error_code ec;
        if (!written.empty()) std::filesystem::remove(written, ec);
    }
};

// Report 13 computed ahead of its turn: its output, and the number its first line gets.
struct NotFoundAhead {
    bool computed = false;
    NotFoundOutput out;
    std::int32_t nextLine = 0;
};

// Opens once report 37, computed ahead, has laid out its rows and let its tallies go: until
// then only the run's thread builds trails, so that the trails and the tallies do not add up in
// one window. The trail building also waits on its lock for its own work.
class TallyGate {
  public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool open = false; // under mutex
};

struct PageReportsState {
    // Report 13's computation ahead reads the 404 store, which the run resets at 13's turn and
    // the next pass fills again: it is waited for first, and skipped once the state goes.
    ~PageReportsState() {
        stopping = true;
        if (notFoundAhead.valid()) notFoundAhead.wait();
    }
    std::atomic<bool> stopping{false};
    std::future<NotFoundAhead> notFoundAhead;
    PageReportsContext context;
    std::shared_ptr<const SessionViews> views; // may be the visitor reports' own
    std::vector<ItemReportSession> sessions;
    bool viewsTaken = false;
    std::int32_t nextErr404Line = 0;
    PageHistory ownInbounds;
    // The history files written ahead of their turn.
    std::future<PreparedHistory> inboundAhead, outboundAhead;
    std::shared_future<void> inboundReader; // the inbound file's writer ahead is done
    // Report 37 laid out ahead (valid while it is to come).
    std::unique_ptr<TallyGate> itemsLaidOut;
    // What the item reports read, the same for each of them once the views are taken.
    ReportRunInputs runIn;
    ItemReportInputs in;
    // The item reports computed ahead of their turn; last, so that its workers are done before
    // anything they read goes.
    bool aheadStarted = false;
    std::unique_ptr<AheadTasks<ReportOutput>> ahead;

    PageHistory& Inbounds() { return context.pageInbounds ? *context.pageInbounds : ownInbounds; }
};

LookupCaches& CachesOf(GlobalReports& run) {
    return run.Setup().caches ? *run.Setup().caches : TheLookupCaches();
}

std::filesystem::path Err404File(GlobalReports& run, const PageReportsState& state) {
    const ReportRunSetup& s = run.Setup();
    std::filesystem::path folder = state.context.err404Folder;
    if (folder.empty()) folder = s.monthlyProject ? s.projectFolder : s.resultStore.parent_path();
    return folder / kErr404FileName;
}

ResultTable CreateTable(GlobalReports& run, int reportId, const GlobalReportsDefinition& d) {
    ResultTable table;
    if (!CreateResultTable(run.ResultStore(), run.ResultStorePath(), reportId, d.columns, table,
                           run.Setup().unicode))
        throw QuarnError("r_" + std::to_string(reportId) + " cannot be created");
    return table;
}

void Write(GlobalReports& run, const ResultTable& table, int reportId, const ReportOutput& out) {
    if (!WriteReportOutput(run.ResultStore(), run.ResultStorePath(), table, reportId, out, run.RefsFile()))
        throw QuarnError("the rows of r_" + std::to_string(reportId) + " could not be written");
}

// The 404 rows with their lines: the lines go to err_404 first, so a row never points at lines
// that were not written. ahead: the output computed ahead of the turn, when there is one.
void RunNotFoundReport(GlobalReports& run, PageReportsState& state, int reportId, const ResultTable& table,
                       const std::vector<NotFoundPage>& pages, NotFoundAhead* ahead = nullptr) {
    const std::filesystem::path file = Err404File(run, state);
    NotFoundOutput out;
    std::int32_t next = 0;
    if (ahead && ahead->computed) {
        CreateErr404File(file); // its lines were counted ahead
        state.nextErr404Line = ahead->nextLine;
        out = std::move(ahead->out);
        next = state.nextErr404Line + static_cast<std::int32_t>(out.lines.size());
    } else {
        if (state.nextErr404Line == 0) state.nextErr404Line = CountErr404Lines(file);
        LookupCaches& caches = CachesOf(run);
        next = state.nextErr404Line;
        out = BuildNotFoundReport(
            table, pages, [&caches](std::int32_t id) { return caches.pages.Text(id); }, next);
    }
    if (AppendErr404Lines(file, out.lines)) {
        state.nextErr404Line = next;
    } else {
        ShowMessage("The raw lines of the report " + table.name + " could not be written to " +
                    file.string() + "; its rows keep no lines.");
        ForgetLineRanges(table, out);
        state.nextErr404Line = CountErr404Lines(file);
    }
    Write(run, table, reportId, out.out);
}

// The inputs of the item reports, once the views are taken.
void TakeInputs(GlobalReports& run, PageReportsState& state) {
    state.runIn = RunInputsOf(run, state.views->sessions);

    LookupCaches& caches = CachesOf(run);
    ItemReportInputs& in = state.in;
    in.run = &state.runIn;
    in.sessions = state.sessions;
    in.pageText = [&caches](std::int32_t id) { return caches.pages.Text(id); };
    in.referrerPageText = [&caches](std::int32_t id) { return caches.pages.Text(id); };
    in.isFile = state.context.isFile;
    if (!in.isFile)
        in.isFile = [](std::string_view url) {
            bool resource = false, page = false, file = false;
            TheFileTypeClassifier().ClassifyUrl(url, resource, page, file);
            return file;
        };
    in.arabic = state.context.arabic;
    in.parallel = ReportThreadsFor(run.Setup().reportThreads) >= 2;
    in.threads = ReportThreadsFor(run.Setup().reportThreads);
}

// The item report of reportId over the state's inputs.
ReportOutput BuildItemReport(int reportId, const ResultTable& table, const GlobalReportsDefinition& d,
                             const ItemReportInputs& in) {
    switch (reportId) {
    case 7:
        return BuildDownloadedFilesReport(table, d, in);
    case 37:
        return BuildRequestedItemsReport(table, d, in);
    case 40:
        return BuildSearchQueryReport(table, d, in);
    default:
        return ReportOutput();
    }
}

// Report 13 on a thread of its own, started by report 6 once the trails are built (it reads
// page texts): the 404 store, the page texts and the line count of err_404 stay as they are
// until its turn, which writes the lines and the rows.
void StartNotFoundAhead(GlobalReports& run, PageReportsState& state) {
    const GlobalReportsDefinition* d = run.PlannedDefinition(13);
    if (!d || !state.context.errors404 || state.nextErr404Line != 0 || state.notFoundAhead.valid() ||
        ReportThreadsFor(run.Setup().reportThreads) < 2)
        return;
    ResultTable table;
    if (!ResultTableLayout(13, d->columns, table, run.Setup().unicode)) return;
    const std::filesystem::path file = Err404File(run, state);
    LookupCaches* caches = &CachesOf(run);
    const auto compute = [&state, table, file, caches] {
        NotFoundAhead a;
        if (state.stopping) return a;
        a.nextLine = CountErr404LinesOnly(file);
        std::int32_t next = a.nextLine;
        a.out = BuildNotFoundReport(
            table, InternalNotFoundPages(*state.context.errors404),
            [caches](std::int32_t id) { return caches->pages.Text(id); }, next);
        a.computed = true;
        return a;
    };
    try {
        state.notFoundAhead = std::async(std::launch::async, compute);
    } catch (const std::system_error&) {
    }
}

// Starts the item reports planned after `after` on worker threads. They read the session views,
// the goal clones and the text tables; only the click trails change any of that before their
// turn (they add texts), and those are built by report 6 (or by the click path after them). So a
// task waits for the run's TrailsBuilt before it reads a text (reports 37 and 7 tally their requests
// meanwhile) or, for the reports that read the page lists, before it starts.
void StartAhead(GlobalReports& run, PageReportsState& state, int after) {
    if (state.aheadStarted) return;
    state.aheadStarted = true;
    const int threads = ReportThreadsFor(run.Setup().reportThreads);
    if (threads < 2) return;
    state.ahead = std::make_unique<AheadTasks<ReportOutput>>();
    const std::shared_future<void> trails = run.TrailsBuilt();
    int count = 0;
    for (const int id : {37, 7, 40}) {
        const GlobalReportsDefinition* d = run.PlannedDefinition(id);
        if (id <= after || !d) continue; // the item reports run in the order of their ids
        ResultTable table;
        if (!ResultTableLayout(id, d->columns, table, run.Setup().unicode)) continue;
        if (id == 37) state.itemsLaidOut = std::make_unique<TallyGate>();
        state.ahead->Add(id, [id, table, d, &state, trails] {
            if (id == 37) {
                // Open also when the report ends without laying its rows out.
                struct OpenAtEnd {
                    TallyGate& gate;
                    ~OpenAtEnd() { gate.Open(); }
                } open{*state.itemsLaidOut};
                return BuildRequestedItemsReport(table, *d, state.in, [&trails, &state] {
                    state.itemsLaidOut->Open();
                    trails.wait();
                });
            }
            if (id == 7) return BuildDownloadedFilesReport(table, *d, state.in, [&trails] { trails.wait(); });
            trails.wait();
            return BuildItemReport(id, table, *d, state.in);
        });
        ++count;
    }
    state.ahead->Start(std::min(count, threads - 1));
}

// The sessions just ahead of i are scattered over memory: they are asked for a link at a time
// (entry, session, its page views) while session i's trail is built.
void PrefetchSessions(EntryPage& entries, std::int32_t i, std::int32_t last) {
    if (i + 4 <= last) PrefetchLine(entries.GetEntryAt(i + 4));
    if (i + 2 <= last)
        if (const ClickPathSession* ahead = entries.GetEntryAt(i + 2)->GetSession()) {
            const char* bytes = reinterpret_cast<const char*>(ahead);
            for (std::size_t at = 0; at < sizeof(ClickPathSession); at += 64)
                PrefetchLine(bytes + at);
        }
    if (i + 1 <= last)
        if (const ClickPathSession* next = entries.GetEntryAt(i + 1)->GetSession()) {
            PrefetchLine(next->PageHits().data());
            PrefetchLine(next->Hits().data());
        }
}

// Every session's timed page views. Building a trail may number a referring page's text, and
// numbers go in session order; it may also show a message. So with threads, blocks of sessions
// first build side by side every trail that needs neither, each thread adding the durations
// into a table of its own; the run's thread then builds the sessions left, in their
// order, as one thread would. A trail built quietly reads only texts that were numbered before
// the building began, the same numbers the one-thread building finds; durations are whole
// seconds and counts, whose sums do not depend on their order. While `gate` is shut only the
// run's thread builds, and the helpers add the durations of what it built.
// A trail goes once its stays are added: the click path store builds it again where it writes
// its rows, and the trails of every session would otherwise stay from here to there. The store
// lays its rows out first: their count stays.
void AddStays(ClickPathSession& s, PageDurationTable& table) {
    s.AddPageDurations(table);
    s.ReleaseTrailWithStays(static_cast<std::uint32_t>(TrailRowCount(s.ClickTrail())));
}

void AddPageDurations(EntryPage& entries, PageDurationTable& durations, int threads, TallyGate* gate) {
    const std::int32_t last = entries.GetLastEntryIndex();
    if (last < 0) return;
    if (threads < 2) {
        for (std::int32_t i = 0; i <= last; ++i) {
            PrefetchSessions(entries, i, last);
            if (ClickPathSession* s = entries.GetEntryAt(i)->GetSession()) AddStays(*s, durations);
        }
        return;
    }
    // Blocks taken in turn, so that no helper waits for one slowed down by the host.
    const std::int32_t block = std::clamp<std::int32_t>((last + 1) / (threads * 16), 64, 2048);
    const std::size_t blocks = static_cast<std::size_t>(last / block) + 1;
    const std::vector<std::size_t> ends =
        StretchEnds(std::vector<std::size_t>(static_cast<std::size_t>(threads), 1), threads);
    std::vector<PageDurationTable> tables(ends.size());
    std::vector<std::vector<std::int32_t>> left(blocks);
    TallyGate none;
    if (!gate) {
        gate = &none;
        none.open = true;
    }
    // Under the gate's lock: the next block to build; the blocks the run's thread built while
    // the gate was shut, whose durations are still to add; whether it has taken the last block.
    std::size_t nextBuild = 0;
    std::vector<std::size_t> unadded;
    std::size_t nextUnadded = 0;
    bool finished = false;
    const auto range = [&](std::size_t b) {
        const auto from = static_cast<std::int32_t>(b) * block;
        return std::pair{from, std::min(last, from + block - 1)};
    };
    // Builds the block's quiet trails (their durations too when `add`); the others are left.
    const auto build = [&](std::size_t b, PageDurationTable* add, std::vector<std::int32_t>& memo) {
        const auto [from, to] = range(b);
        for (std::int32_t i = from; i <= to; ++i) {
            PrefetchSessions(entries, i, to);
            ClickPathSession* s = entries.GetEntryAt(i)->GetSession();
            if (!s) continue;
            // A spider without a landing referrer has no trail and no timed views.
            if (s->spiderClassified && s->spider && s->LandingReferrer().size() < 2) continue;
            if (!s->BuildClickTrailQuietly(memo))
                left[b].push_back(i);
            else if (add)
                AddStays(*s, *add);
        }
    };
    // The durations of a block built without them (its left sessions wait for their turn).
    const auto addDurations = [&](std::size_t b, PageDurationTable& table) {
        const auto [from, to] = range(b);
        auto skip = left[b].begin();
        for (std::int32_t i = from; i <= to; ++i) {
            if (skip != left[b].end() && *skip == i) {
                ++skip;
                continue;
            }
            ClickPathSession* s = entries.GetEntryAt(i)->GetSession();
            if (!s || (s->spider && s->LandingReferrer().size() < 2)) continue;
            AddStays(*s, table);
        }
    };
    RunStretches(ends, [&](std::size_t k, std::size_t, std::size_t) {
        std::vector<std::int32_t> memo; // referring pages, as the pass's memo would hold them
        if (k != 0) {
            for (;;) {
                std::size_t b = 0;
                bool building = false;
                {
                    std::unique_lock<std::mutex> lock(gate->mutex);
                    gate->changed.wait(lock, [&] {
                        return nextUnadded < unadded.size() || (gate->open && nextBuild < blocks) || finished;
                    });
                    if (nextUnadded < unadded.size()) {
                        b = unadded[nextUnadded++];
                    } else if (gate->open && nextBuild < blocks) {
                        b = nextBuild++;
                        building = true;
                    } else {
                        return;
                    }
                }
                if (building)
                    build(b, &tables[k], memo);
                else
                    addDurations(b, tables[k]);
            }
        }
        // The run's thread builds every block it takes; while the gate is shut the helpers add
        // their durations.
        struct Finished {
            TallyGate& gate;
            bool& finished;
            ~Finished() {
                {
                    std::lock_guard<std::mutex> lock(gate.mutex);
                    finished = true;
                }
                gate.changed.notify_all();
            }
        } mark{*gate, finished};
        for (;;) {
            std::size_t b = 0;
            bool open = false;
            {
                std::lock_guard<std::mutex> lock(gate->mutex);
                if (nextBuild >= blocks) break;
                b = nextBuild++;
                open = gate->open;
            }
            build(b, open ? &tables[0] : nullptr, memo);
            if (open) continue;
            {
                std::lock_guard<std::mutex> lock(gate->mutex);
                unadded.push_back(b);
            }
            gate->changed.notify_one();
        }
        for (;;) { // then it adds durations beside the helpers
            std::size_t b = 0;
            {
                std::lock_guard<std::mutex> lock(gate->mutex);
                if (nextUnadded >= unadded.size()) break;
                b = unadded[nextUnadded++];
            }
            addDurations(b, tables[0]);
        }
    });
    for (const std::vector<std::int32_t>& sessions : left)
        for (const std::int32_t i : sessions)
            AddStays(*entries.GetEntryAt(i)->GetSession(), durations);
    for (const PageDurationTable& table : tables)
        durations.Add(table);
}

// Marks the click trails built when it goes, also when building them failed.
struct TrailsBuilt {
    GlobalReports& run;
    ~TrailsBuilt() { run.MarkTrailsBuilt(); }
};

// The page reports that read the session views, in the order the run dispatches them.
constexpr int kViewReaders[] = {6, 7, 11, 37, 40};

// Whether reportId is planned and no planned report after it reads the views.
bool LastViewReader(const GlobalReports& run, int reportId) {
    if (!run.PlannedDefinition(reportId)) return false;
    bool after = false;
    for (const int id : kViewReaders) {
        if (id == reportId)
            after = true;
        else if (after && run.PlannedDefinition(id))
            return false;
    }
    return after;
}

// The views are among the largest things of the report run and no later step reads them: they
// go with the last report that does (a report run out of plan would take them afresh).
void ReleaseViews(PageReportsState& state) {
    state.ahead.reset(); // every task computed ahead was taken at its turn, before this one
    // Freeing them takes a while: it goes on a thread of its own.
    struct Held {
        ItemReportInputs in;
        ReportRunInputs runIn;
        std::vector<ItemReportSession> sessions;
        std::shared_ptr<const SessionViews> views;
    };
    auto held = std::make_shared<Held>(
        Held{std::exchange(state.in, ItemReportInputs{}), std::exchange(state.runIn, ReportRunInputs{}),
             std::exchange(state.sessions, {}), std::exchange(state.views, {})});
    ReleaseLater([held]() mutable { held.reset(); });
    state.viewsTaken = false;
}

// A written report's rows and references go on a thread of their own too.
void ReleaseOutput(ReportOutput& out) {
    auto held = std::make_shared<ReportOutput>(std::move(out));
    ReleaseLater([held]() mutable { held.reset(); });
}

void TakeViews(GlobalReports& run, PageReportsState& state) {
    if (state.viewsTaken) return;
    EntryPage* entries = run.EntryTable();
    if (!state.views) state.views = run.TakeSessionViews(); // held by the early start
    state.sessions = ItemViewsOfEntries(entries, state.views->sessions);
    TakeInputs(run, state);
    // Only now: a take that failed part way (the late start ran out of memory) is made again at
    // the turn of the first report that reads them.
    state.viewsTaken = true;
}

// The state as the history writers hold it: a file written ahead whose turn never came goes
// when they do, with the run, not with the generators, which the run's end hands to a thread
// of their own (and the program's end leaves as they are).
struct HistoryWriterState {
    explicit HistoryWriterState(std::shared_ptr<PageReportsState> s) : state(std::move(s)) {}
    HistoryWriterState(const HistoryWriterState&) = delete;
    HistoryWriterState& operator=(const HistoryWriterState&) = delete;
    ~HistoryWriterState() {
        state->inboundAhead = {};
        state->outboundAhead = {};
    }
    const std::shared_ptr<PageReportsState> state;
};

// Writes the history's file for `day` (the planned one unless given) on a thread of its own,
// after `counting` when valid, unless the run writes no history or no thread can be had; with
// `parts` threads when its turn may soon wait for it.
// reader: where the writer's end is kept instead of among the run's history readers, for the
// inbound history, which the click path does not change (the writer's end is waited for before
// the next count of it, and when the writers go).
void PrepareAhead(GlobalReports& run, std::future<PreparedHistory>& ahead, const PageHistory& history,
                  const char* name, std::int32_t day = -1, std::shared_future<void> counting = {},
                  int parts = 1, std::shared_future<void>* reader = nullptr) {
    if (day == -1) day = run.PlannedHistoryDay();
    if (day == -1 || ahead.valid()) return;
    auto done = std::make_shared<std::promise<void>>();
    const auto prepare = [done, file = run.Setup().projectFolder / name, &history, day, counting, parts] {
        // The run waits for this before the history can change or go.
        struct Done {
            std::promise<void>& promise;
            ~Done() { promise.set_value(); }
        } mark{*done};
        if (counting.valid()) counting.get(); // its error is told at the file's turn
        PreparedHistory p;
        p.day = day;
        p.written = PreparePageHistoryFile(file, history, day, &p.damaged, parts);
        return p;
    };
    try {
        ahead = std::async(std::launch::async, prepare);
    } catch (const std::system_error&) {
        return; // written at its turn
    }
    if (reader)
        *reader = done->get_future().share();
    else
        run.AddHistoryReader(done->get_future().share());
}

void RunPageReport(GlobalReports& run, PageReportsState& state, int reportId,
                   const GlobalReportsDefinition& d) {
    run.WaitForLateStart();
    const ReportRunSetup& setup = run.Setup();
    EntryPage* entries = run.EntryTable();
    if (setup.progress) setup.progress->SetProgressText("Generating Report:" + d.title);

    if (reportId == 13) {
        // The 404 store is emptied whatever becomes of the report, so the next run starts afresh.
        struct ResetAtEnd {
            Error404Manager* m;
            ~ResetAtEnd() {
                if (m) m->Reset();
            }
        } reset{state.context.errors404};
        NotFoundAhead ahead;
        if (state.notFoundAhead.valid()) ahead = state.notFoundAhead.get();
        const ResultTable table = CreateTable(run, reportId, d);
        std::vector<NotFoundPage> pages;
        if (state.context.errors404 && !ahead.computed)
            pages = InternalNotFoundPages(*state.context.errors404);
        RunNotFoundReport(run, state, reportId, table, pages, &ahead);
        return;
    }
    if (reportId == 12) {
        const ResultTable table = CreateTable(run, reportId, d);
        const External404PageMap& map =
            state.context.external404 ? *state.context.external404 : Scan404PageMap();
        RunNotFoundReport(run, state, reportId, table, ExternalNotFoundPages(map));
        return;
    }

    TakeViews(run, state);
    const ResultTable table = CreateTable(run, reportId, d);
    const ItemReportInputs& in = state.in;
    ReportOutput out;
    switch (reportId) {
    case 6: {
        // The inbound history reads the views and the page lists only: it is counted beside the
        // click trails, and done before the views can go.
        // A file of the inbound history written ahead in an earlier pass is done before it changes.
        if (state.inboundReader.valid()) std::exchange(state.inboundReader, {}).wait();
        std::future<void> inbound;
        if (in.parallel) {
            try {
                // In ranges of pages on half the report threads: the trails take the others.
                const int threads = std::max(1, ReportThreadsFor(setup.reportThreads) / 2);
                inbound = std::async(std::launch::async, [&state, &d, threads] {
                    CountPagesInbound(d, state.in, state.Inbounds(), threads);
                });
            } catch (const std::system_error&) {
            }
        }
        // So are the rows' page counts; their durations and texts follow the trails.
        std::future<std::shared_ptr<PagesTally>> tally;
        if (in.parallel) {
            try {
                tally = std::async(std::launch::async,
                                   [&table, &d, &state] { return TallyPages(table, d, state.in); });
            } catch (const std::system_error&) {
            }
        }
        // Every session's timed page views count, before any exclusion.
        PageDurationTable& durations = run.PageDurations();
        {
            const TrailsBuilt built{run};
            StartAhead(run, state, reportId);
            if (entries)
                AddPageDurations(*entries, durations, in.parallel ? ReportThreadsFor(setup.reportThreads) : 1,
                                 state.itemsLaidOut.get());
        }
        StartNotFoundAhead(run, state);
        out = BuildPagesReport(table, d, in, durations, inbound.valid() ? nullptr : &state.Inbounds(),
                               tally.valid() ? tally.get() : nullptr);
        // The table's nodes are freed on a thread of its own too; the run's is left empty.
        auto timed = std::make_shared<PageDurationTable>(std::move(durations));
        durations.clear();
        ReleaseLater([timed = std::move(timed)]() mutable { timed.reset(); });
        Write(run, table, reportId, out);
        ReleaseOutput(out);
        if (inbound.valid()) inbound.get();
        // The inbound history is complete: its file is written beside the next reports.
        if (in.parallel)
            PrepareAhead(run, state.inboundAhead, state.Inbounds(), kPagesInboundsFileName, -1, {}, 1,
                         &state.inboundReader);
        if (LastViewReader(run, reportId)) ReleaseViews(state);
        return;
    }
    case 11:
        out = BuildResourceReport(table, in);
        break;
    case 7:
    case 37:
    case 40: {
        const TrailsBuilt built{run};
    } // report 6 did not run: no trail is built before the click path
        StartAhead(run, state, reportId);
        out = state.ahead && state.ahead->Has(reportId) ? state.ahead->Take(reportId)
                                                        : BuildItemReport(reportId, table, d, in);
        break;
    default:
        return;
    }
    Write(run, table, reportId, out);
    ReleaseOutput(out);
    if (LastViewReader(run, reportId)) ReleaseViews(state);
}

// The history's file written now, or moved in place from `ahead` when it was written ahead for
// this day; the messages come here, in their turn.
void WriteHistory(GlobalReports& run, const PageHistory& history, const char* name, std::int32_t day,
                  std::future<PreparedHistory>& ahead) {
    if (run.Setup().progress) run.Setup().progress->SetProgressText("Generating Report:History - Pages");
    const std::filesystem::path file = run.Setup().projectFolder / name;
    HistoryWrite w;
    std::optional<PreparedHistory> prepared;
    if (ahead.valid()) prepared.emplace(ahead.get());
    if (prepared && prepared->day == day) {
        w.damaged = prepared->damaged;
        w.written =
            !prepared->written.empty() && CommitReplacement(std::exchange(prepared->written, {}), file);
    } else {
        w.written = WritePageHistoryFile(file, history, day, &w.damaged);
    }
    if (!w.written)
        throw QuarnError("the page history file " + file.string() +
                         " could not be written; the stored history is kept");
    if (w.damaged)
        ShowMessage("The page history file " + file.string() +
                    " was damaged; the days that could be read are kept with this run's.");
}

} // namespace

void InstallPageReports(GlobalReports& run, PageReportsContext context) {
    auto state = std::make_shared<PageReportsState>();
    state->context = std::move(context);
    for (int id : {6, 7, 11, 12, 13, 37, 40}) {
        run.SetGenerator(id, [state, id](GlobalReports& r, const GlobalReportsDefinition& d) {
            RunPageReport(r, *state, id, d);
        });
    }
    // The views and the item reports ahead as the first page report to start them would at its
    // turn. The views are held early, so that they are the visitor reports' own; the item views
    // and report 37's tally of requests (tens of MB on a large log) are made only after the
    // referrer reports, whose memory they would add to, while the first standard steps run.
    const auto ahead = [](const GlobalReports& r) {
        return ReportThreadsFor(r.Setup().reportThreads) >= 2 ? r.FirstPlanned({6, 7, 37, 40}) : 0;
    };
    run.AddEarlyStart([state, ahead](GlobalReports& r) {
        if (ahead(r) != 0 && !state->views) state->views = r.TakeSessionViews();
    });
    run.AddLateStart([state, ahead](GlobalReports& r) {
        const int first = ahead(r);
        if (first == 0) return;
        TakeViews(r, *state);
        StartAhead(r, *state, first);
    });
    // With threads each file is written ahead once its history is complete: the inbound one after
    // report 6, the outbound one once the click path's counting of it ends (or beside the inbound
    // one at its turn). Each is moved in place at its own turn, in their order.
    const auto writers = std::make_shared<HistoryWriterState>(state);
    run.SetPageHistoryWriters(
        [writers](GlobalReports& r, std::int32_t day) {
            PageReportsState* const state = writers->state.get();
            r.WaitForLateStart();
            const int threads = ReportThreadsFor(r.Setup().reportThreads);
            if (threads >= 2 && !state->outboundAhead.valid())
                PrepareAhead(r, state->outboundAhead, r.PageOutbounds(), kPagesOutboundsFileName, day, {},
                             threads);
            WriteHistory(r, state->Inbounds(), kPagesInboundsFileName, day, state->inboundAhead);
        },
        [writers](GlobalReports& r, std::int32_t day) {
            std::future<PreparedHistory> ahead = std::move(writers->state->outboundAhead);
            if (ahead.valid()) {
                WriteHistory(r, r.PageOutboundsAhead(), kPagesOutboundsFileName, day, ahead);
                return;
            }
            WriteHistory(r, r.PageOutbounds(), kPagesOutboundsFileName, day, ahead);
        },
        [writers](GlobalReports& r) {
            const int threads = ReportThreadsFor(r.Setup().reportThreads);
            if (threads >= 2)
                PrepareAhead(r, writers->state->outboundAhead, r.PageOutboundsAhead(),
                             kPagesOutboundsFileName, r.PlannedHistoryDay(), r.OutboundsCounting(), threads);
        });
}

} // namespace quarn
