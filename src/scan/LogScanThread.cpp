#include "scan/LogScanThread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "goals/Action.h"
#include "goals/ReportFilterCondition.h"
#include "platform/Ansi.h"
#include "platform/AtomicFile.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Prefetch.h"
#include "platform/SystemMemory.h"
#include "platform/TraceFile.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ReportRunHost.h"
#include "scan/ReportRunOrder.h"
#include "scan/ScanDocument.h"
#include "scan/ScanFiles.h"
#include "scan/ScanPassState.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "scan/SessionContext.h"
#include "scan/SessionFilters.h"
#include "scan/SessionStage.h"
#include "scan/input/DataLog.h"
#include "scan/input/LogFileEntry.h"
#include "store/LookupCaches.h"
#include "store/TextDictionary.h"
#include "util/Calendar.h"
#include "util/SiteContext.h"
#include "util/WorkBeside.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/CountryManager.h"
#include "visitors/Error404Manager.h"
#include "visitors/RunDictionaryLoads.h"
#include "visitors/SpiderCatalog.h"

namespace quarn {

ScanPassState& TheScanPassState() {
    static ScanPassState state;
    return state;
}

ScanValues& TheScanValues() {
    static ScanValues values;
    return values;
}

namespace {

namespace fs = std::filesystem;

// How long the allocator keeps the pages the report run frees: long enough that a report thread
// takes back what it freed for its next report, far shorter than the run.
constexpr long kReportRunFreedPagesMs = 20;

bool IsEmptyOrDash(std::string_view t) { return t.empty() || t == "-"; }

class LogScan {
  public:
    LogScan(ScanDocument& doc, JobHost& host, ReportRunHost& reports)
        : doc_(doc), host_(host), reports_(reports), pass_(TheScanPassState()), values_(TheScanValues()) {}

    void Run() {
        if (!Prepare()) return;
        Phase reading(ScanPhase::Reading);
        if (!FileLoop()) {
            CancelledWhileReading();
            return;
        }
        AfterLastFile();
        reading.End();
        Phase visitors(ScanPhase::VisitorPass);
        if (!IdentityAndVisitorPasses()) {
            CancelledDuringVisitorPass();
            return;
        }
        visitors.End();
        Phase reports(ScanPhase::ReportRun);
        ReportRun();
        EndOfScan();
    }

  private:
    enum class FileEnd { End, HalfStop, PeriodEnd, Cancelled };

    // Tells the phase observer of a part's start and, on every way out of it, its end.
    class Phase {
      public:
        explicit Phase(ScanPhase phase) : phase_(phase) { Tell(true); }
        ~Phase() { End(); }
        Phase(const Phase&) = delete;
        Phase& operator=(const Phase&) = delete;
        void End() {
            if (open_) Tell(false);
            open_ = false;
        }

      private:
        void Tell(bool starting) const {
            if (const ScanPhaseObserver& observer = ScanPhaseObserverHook()) observer(phase_, starting);
        }
        ScanPhase phase_;
        bool open_ = true;
    };

    DataLog* Reader() { return doc_.Reader(); }
    int Mode() const { return doc_.CumulativeMode(); }
    bool Yearly() const { return doc_.CumulativeMode() == 2; }

    void Publish() {
        DataLog* r = Reader();
        const std::uint64_t read = r ? static_cast<std::uint64_t>(r->BytesConsumed()) : 0;
        const std::uint64_t fileSize = r ? static_cast<std::uint64_t>(r->FileSize()) : 0;
        // The run's size may have been estimated low (a gzip trailer); the share never passes 100.
        const std::uint64_t total =
            std::max<std::uint64_t>({doc_.TotalRunSize(), pass_.earlierBytes + fileSize, 1});
        host_.SetPercentage(static_cast<int>((read + pass_.earlierBytes) * 100 / total));
    }

    // The questions a reader asks once per scan: the document's state when its readers share
    // one, else the scan's own, handed to every reader the scan opens.
    LogReaderSettings ReaderSettings() {
        LogReaderSettings settings = doc_.ReaderSettings();
        if (!settings.scanQuestions) settings.scanQuestions = &questions_;
        return settings;
    }
    bool StopRequested() const {
        const DataLog* r = ctx_.reader;
        const ScanQuestionState* q =
            r && r->Settings().scanQuestions ? r->Settings().scanQuestions : &questions_;
        return q->stopRequested;
    }

    void LinkReader(DataLog& reader) {
        CookieManager* cookies = doc_.Cookies();
        reader.SetScanLinks(cookies ? &cookies->ReaderNames() : nullptr, users_.get());
        ctx_.reader = &reader;
    }

    bool Prepare() {
        WaitForDeferredReleases(); // the last pass's tables
        values_ = ScanValues{};
        doc_.SetScanAborted(false);
        doc_.ResetSearchEngineCounters();
        doc_.Clear404Pages();
        if (Error404Manager* errors = doc_.Errors404()) {
            const auto& defs = doc_.ReportDefinitions();
            const auto d13 = defs.find(13);
            errors->SetEnabled(d13 != defs.end() && !d13->second.IsOff());
            errors->Reset();
        }
        DataLog* reader = Reader();
        if (!reader) return false;
        CookieManager* cookies = doc_.Cookies();
        if (cookies) cookies->ClearScanCookies();
        users_ = std::make_unique<AuthUsersManager>(CurrentSite().siteDomain, doc_.DataFolder());
        LinkReader(*reader);
        reader->SetAlphanumericCookie(doc_.AlphanumericCookie());

        if (Mode() == 1 || Mode() == 2) {
            bool complete = true;
            reader->ParseFirstRecord(complete);
            const std::int32_t first = reader->GetRecordTime();
            DateConflictChoices& choices = doc_.DateConflicts();
            bool accepted = true;
            if (!choices.skipProcessed && !pass_.moreFiles)
                accepted = doc_.CheckNewLogAgainstDateRange(doc_.CumulativeStorePath(), first,
                                                            choices.acceptOverlap);
            reader->ResetFirstRecordTime();
            reader->PushBackRecord();
            if (!accepted) {
                pass_.moreFiles = false;
                doc_.SetScanAborted(true);
                return false;
            }
        }

        clickPathStore_ = ClickPathStorePath(doc_.RunStorePath());
        pass_.moreFiles = false;
        const fs::path results = doc_.ResultFolder();
        if (!EraseTableFiles(doc_.RunStorePath(), results)) return false;

        const fs::path folder = clickPathStore_.parent_path();
        DeleteScanFile(folder, "clPathRefs", results);
        std::error_code ec;
        if (fs::is_regular_file(folder / "adwords_usrs", ec) &&
            fs::file_size(folder / "adwords_usrs", ec) > 0)
            values_.paidClickFlag = true;
        if (Mode() == 0)
            for (const std::string& name : FreshScanFiles())
                DeleteScanFile(folder, name, results);

        if (Mode() == 0) {
            doc_.ClearPageHistory();
            ClearLookupCaches();
            sessions_.referrers.Clear();
            referrerCounter_ = -1;
            if (cookies) cookies->ClearShortReferers();
            users_->ClearUserNumbers();
            if (!EraseTableFiles(clickPathStore_, results)) return false;
        } else {
            lastSessionNo_ = GetLastSessionNo(clickPathStore_);
            watermarks_[0] = LoadPageTable(clickPathStore_, doc_.PageIds());
            watermarks_[2] = referrerCounter_ = LoadRefererPages(clickPathStore_);
            watermarks_[1] = LoadQueryExtensions(clickPathStore_);
            if (cookies) watermarks_[3] = LoadShortReferers(clickPathStore_, *cookies);
        }

        tasks_ = BuildReferrerReportTasks(doc_.ReportDefinitions());
        // Every task shares one condition set; its kind word follows the tasks in order.
        if (ReportFilterCondition* shared = ReferrerConditions())
            for (std::size_t i = 0; i < tasks_.size(); ++i)
                shared->SetKind(i < 6 ? 0 : i < 8 ? 7 : 1);
        AddSearchHostConditions();
        spiders_ = std::make_unique<SpiderCatalog>(values_.robotsTxtRequested, doc_.Spiders());

        doc_.FillSessionSettings(sessions_.settings);
        sessions_.cookies = cookies;
        sessions_.users = users_.get();
        sessions_.shortReferers = cookies ? &cookies->ShortReferers() : nullptr;
        sessions_.filters = &doc_.GlobalFilters();
        sessions_.zones = doc_.Countries();
        sessions_.filterContext = &filterContext_;
        sessions_.pageIds = doc_.PageIds();
        sessions_.errors404 = doc_.Errors404();
        sessions_.paidClickFlag = values_.paidClickFlag;
        if (const auto* previous = doc_.ContinuationLastHitTimes())
            sessions_.continuation.lastHitTimes = *previous;
        sessions_.scanRobotsTxt = &values_.robotsTxtRequested;
        sessions_.continuation.active = doc_.ContinuationStart() != 0;
        sessions_.continuation.start = doc_.ContinuationStart();
        sessions_.continuation.length = doc_.ContinuationWindow();

        ctx_.sessionTimeout = doc_.SessionTimeout();
        ctx_.severalServers = doc_.SeveralServers();
        ctx_.sessions = &sessions_;
        closer_.Clear();
        root_ = std::make_unique<EntryPage>(ctx_, spiders_.get());
        for (const Action* goal : doc_.ReportGoals())
            if (goal) root_->AddGoalClone(goal->Clone());
        root_->SetMode(true);
        prototype_ = std::make_unique<TableVectorOfFields>(ctx_);
        prototype_->SetMark(true);
        prototype_->SetFields({root_.get()});

        reports_.SetupReferrerReports(tasks_, *root_, clickPathStore_);

        visitors_ = std::make_unique<TableOfTables>(ctx_, prototype_.get());
        const HitFilterSet::Derived derived = visitors_->SetGlobalFilters(doc_.GlobalFilters());
        values_.keepErrorHits = derived.keepErrorHits;
        sessions_.settings.keepErrorHits = derived.keepErrorHits;
        dateFilter_ = derived.dateFilter;
        reader->SetDateFilter(dateFilter_);

        filterContext_.filterOr = doc_.FilterOr();
        filterContext_.filterScope = doc_.FilterScope();
        filterContext_.countries = doc_.Countries();
        filterContext_.customZones = doc_.CustomZones();
        filterContext_.predefZones = doc_.PredefZones();
        filterContext_.groups = &doc_.CountryGroups();
        filterContext_.geoIp = doc_.GeoIp();
        filterContext_.pages = &TheLookupCaches().pages;

        if (reader->BytesConsumed() == 0) pass_.earlierBytes = 0;
        host_.SetProgressText(kReadingLogFileText + reader->Path().string());
        Publish();
        values_.proxyHits = 0;
        pass_.periodEnded = false;
        values_.filtersPresent = !doc_.GlobalFilters().empty();
        resumed_ = pass_.halfLimit != 0;
        doc_.ClearPerScanLists();
        return true;
    }

    // False when the scan was cancelled.
    bool FileLoop() {
        const std::vector<std::u16string> files = doc_.LogFiles();
        std::uint64_t taken = 0;
        std::uint64_t previousBytes = 0;
        for (std::size_t index = 0; index < files.size(); ++index) {
            const std::u16string& entry = files[index];
            // An entry that does not decode names no file to open: the reader of the pass says so.
            const auto decoded = DecodeLogFileEntry(entry);
            const int code = decoded ? decoded->code : -1;
            const fs::path path = decoded ? decoded->path : fs::path();
            // The size that counts is the decompressed one: the reader gives it for a
            // compressed log (its trailer, or what was read so far).
            if (index == 0) {
                const auto size = static_cast<std::uint64_t>(Reader()->FileSize());
                taken = size;
                if (Yearly() && 2 * size > doc_.AvailablePhysicalMemory()) pass_.halfLimit = size / 2;
            } else {
                if (resumed_) {
                    pass_.halfLimit = pass_.stopOffset = 0;
                    resumed_ = false;
                }
                pass_.earlierBytes += previousBytes;
                if (values_.firstRecordTime == -1) values_.firstRecordTime = Reader()->FirstRecordTime();
                if (!dateFilter_) Reader()->MarkLastRecordTime();
                values_.lastRecordTime = Reader()->LastMarkedTime();

                std::uint64_t size = 0;
                std::unique_ptr<DataLog> next;
                try {
                    {
                        DataLog probe(path, ReaderSettings(), 0, true);
                        size = static_cast<std::uint64_t>(probe.FileSize());
                    }
                    if (Yearly()) {
                        const std::uint64_t need = size + size / 2 + taken;
                        taken += size;
                        if (need > doc_.AvailablePhysicalMemory()) {
                            pass_.moreFiles = true;
                            if (values_.linesRead > 1) {
                                doc_.SetNextLogFile(path);
                                return true;
                            }
                            pass_.halfLimit = size / 2;
                        }
                    }
                    next = std::make_unique<DataLog>(path, ReaderSettings());
                } catch (const std::exception& e) {
                    // An unreadable file is left out of the run; the others are still read.
                    ShowMessage(e.what());
                    doc_.RemoveLogFile(entry);
                    continue;
                }
                LinkReader(*next);
                next->SetAlphanumericCookie(doc_.AlphanumericCookie());
                next->SetDateFilter(dateFilter_);
                doc_.ReplaceReader(std::move(next));
                ctx_.reader = Reader();
                int order = code;
                if (!Reader()->DetectLogFormat(order, code)) {
                    doc_.RemoveLogFile(entry);
                    previousBytes = 0;
                    continue;
                }
                host_.SetProgressText(kReadingLogFileText + path.string());
                values_.lastRecordTime = 0;
            }

            const FileEnd end = RecordLoop();
            DataLog* reader = Reader();
            if (end == FileEnd::Cancelled) return false;
            if (end == FileEnd::HalfStop) {
                pass_.stopOffset = static_cast<std::uint64_t>(reader->BytesConsumed());
                pass_.moreFiles = true;
                doc_.MoveLogFileToFront(entry);
                doc_.SetNextLogFile(path);
                return true;
            }
            if (end == FileEnd::PeriodEnd) return true;
            doc_.RemoveLogFile(entry);
            EndOfFileIdentities(*reader);
            previousBytes = static_cast<std::uint64_t>(reader->BytesConsumed());
        }
        return true;
    }

    FileEnd RecordLoop() {
        DataLog& reader = *Reader();
        // The sessions' analysis takes most of a record's time: it runs on a thread of its own
        // where nothing else on this thread reads the sessions while the records are read (no
        // hit filters, which look pages up; no goals, which read the record after the analysis;
        // not for W3C logs, whose missing columns carry the cleaned texts over to the next
        // record; no trace, which tells the last record analysed). With the parsing beside them
        // that is three busy threads: fewer cores would only share them out.
        std::unique_ptr<SessionStage> stage;
        if (SessionStageAllowed() && std::thread::hardware_concurrency() >= 3 && ctx_.sessions &&
            !reader.IsW3c() && !visitors_->FiltersPresent() && root_->GoalClones().empty() &&
            !doc_.TraceOn()) {
            try {
                stage = std::make_unique<SessionStage>(reader, *root_, closer_, ctx_.sessionTimeout);
            } catch (const std::system_error&) {
                stage.reset(); // no thread to be had: the analysis stays on this one
            }
        }
        struct Unhook {
            ScanTableContext& ctx;
            ~Unhook() { ctx.handOver = nullptr; }
        } unhook{ctx_};
        ctx_.handOver = stage.get();
        const FileEnd end = ReadRecords(reader, stage.get());
        if (stage && end != FileEnd::Cancelled) stage->Finish(reader);
        return end;
    }

    FileEnd ReadRecords(DataLog& reader, SessionStage* stage) {
        fileHadRecords_ = false;
        bool firstOfFile = true;
        const std::uint16_t period = doc_.PeriodMonth();
        const bool skipProcessed =
            doc_.DateConflicts().skipProcessed && Mode() != 0 && doc_.LastProcessedTime() != 0;
        const std::int32_t lastProcessed = doc_.LastProcessedTime();
        const bool trace = doc_.TraceOn();
        // The session analysis below takes most of a record's time: the parse runs beside it.
        reader.StartParsingAhead();
        while (true) {
            if (pass_.halfLimit && !pass_.stopOffset &&
                static_cast<std::uint64_t>(reader.BytesConsumed()) > pass_.halfLimit)
                return FileEnd::HalfStop;
            bool complete = true;
            const int r = reader.ParseNextRecord(complete);
            if (r == kParseEnd) return FileEnd::End;
            values_.linesRead += 1 + std::max(0, reader.SkippedLines());
            // The user chose to stop at a question of the reader: the scan ends as cancelled.
            if (StopRequested()) return FileEnd::Cancelled;
            if (r != kParseRecord) {
                if (!Checkpoint()) return FileEnd::Cancelled;
                continue;
            }
            // Resuming a half-read file: what the previous pass filed (up to and including the
            // record that ends at the stop offset) is read again but not used.
            if (pass_.halfLimit && pass_.stopOffset &&
                static_cast<std::uint64_t>(reader.BytesConsumed()) <= pass_.stopOffset) {
                if (!Checkpoint()) return FileEnd::Cancelled;
                continue;
            }
            const std::int32_t t = reader.GetRecordTime();
            if (skipProcessed && t <= lastProcessed) continue;
            if (period != kNoPeriodMonth) {
                const int month = reader.Hit().dateTime.tm_mon;
                if (month != period) {
                    if (month != 0 && month < period) continue;
                    reader.PushBackRecord();
                    pass_.periodEnded = true;
                    return FileEnd::PeriodEnd;
                }
            }
            ctx_.filterOr = filterContext_.filterOr;
            {
                const KnownRecordTime known(ctx_, t);
                visitors_->ProcessRecord();
            }
            if (stage)
                stage->RecordDone(t);
            else
                closer_.Advance(*root_, t, ctx_.sessionTimeout);
            ++values_.recordsStored;
            doc_.RecordStored(reader);
            fileHadRecords_ = true;
            if (firstOfFile && values_.firstRecordTime == -1) values_.firstRecordTime = t;
            firstOfFile = false;
            if (values_.linesRead >= 30 && values_.linesRead <= 400) values_.w3cSample = reader.IsW3c();
            if (!Checkpoint()) return FileEnd::Cancelled;
            if (trace) WriteTrace();
        }
    }

    // Every 5,000 lines: the cancel flag and the percentage. False when cancelled.
    bool Checkpoint() {
        if (values_.linesRead < nextCheckpoint_) return true;
        while (nextCheckpoint_ <= values_.linesRead)
            nextCheckpoint_ += kScanCheckpointLines;
        if (host_.CancelRequested()) return false;
        Publish();
        return true;
    }

    void WriteTrace() {
        // Opened once per scan, not once per record; a symbolic link in its place is refused.
        if (!traceOpened_) {
            traceOpened_ = true;
            const fs::path tracePath = doc_.TracePath();
            if (!tracePath.empty()) trace_.Open(tracePath);
        }
        if (!trace_.IsOpen()) return;
        char line[80];
        std::snprintf(line, sizeof line, "Last line processed with success is: %ld\n",
                      static_cast<long>(values_.linesRead));
        trace_.Rewrite(line);
    }

    void EndOfFileIdentities(DataLog& reader) {
        CookieManager* cookies = doc_.Cookies();
        const std::int32_t first = values_.firstRecordTime;
        if (cookies && !reader.CookieNameInUse().empty()) {
            if (!reader.AlphanumericCookie() && reader.cookieWork1 != -1.0 && !dateFilter_) {
                std::int32_t last = values_.lastRecordTime;
                if (last == 0) last = reader.MarkLastRecordTime();
                if (last <= 0) last = first;
                if (!cookies->HasVisitorCookieValue(last, cookies->NumericCookieName())) {
                    cookies->AddNumericalCookieValue(last, reader.cookieWork1, cookies->NumericCookieName());
                    cookies->SaveNumericalCookies();
                }
                cookies->SaveCookieFile(first);
            } else if (reader.AlphanumericCookie()) {
                cookies->SaveCookieFile(first);
            }
            cookies->SetLastSaveTime(first);
        }
        users_->SaveUserFile(first);
        users_->SetLastSaveTime(first);
    }

    // Frees the scan tables and what refers to them.
    void FreeTables() {
        closer_.Clear();
        visitors_.reset();
        prototype_.reset();
        root_.reset();
        tasks_.clear();
    }

    // The same at the end of a pass, freed on threads of their own while the run goes on.
    void FreeTablesLater() {
        closer_.Clear();
        struct Tables {
            std::unique_ptr<TableOfTables> visitors;
            std::unique_ptr<TableVectorOfFields> prototype;
            std::unique_ptr<EntryPage> root;
        };
        auto tables =
            std::make_shared<Tables>(Tables{std::move(visitors_), std::move(prototype_), std::move(root_)});
        tasks_.clear();
        ReleaseLater([tables] {
            // The visitor tables went when the last record was filed (AfterLastFile).
            tables->visitors.reset();
            tables->prototype.reset();
            if (tables->root) {
                auto entries = tables->root->TakeEntries();
                ReleaseInParallel(entries, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
            }
            tables->root.reset();
        });
    }

    void CancelledWhileReading() {
        host_.SetPercentage(0);
        FreeTables();
        doc_.ClearPageHistory();
        ClearLookupCaches();
        sessions_.referrers.Clear();
        doc_.Clear404Pages();
        if (Error404Manager* errors = doc_.Errors404()) errors->Reset();
        if (DataLog* r = Reader()) r->Rewind();
        doc_.ClearLogFiles();
        ctx_.reader = nullptr;
        doc_.ReplaceReader(nullptr);
        doc_.SetScanAborted(true);
        if (resumed_) pass_.halfLimit = pass_.stopOffset = 0;
    }

    void AfterLastFile() {
        values_.proxyHits = ctx_.proxyHits;
        values_.proxyRatio =
            values_.linesRead > 0 ? static_cast<double>(values_.proxyHits) / values_.linesRead : 0.0;
        DataLog* reader = Reader();
        if (!dateFilter_ && fileHadRecords_ && reader) {
            values_.lastRecordTime = reader->MarkLastRecordTime();
            if (values_.lastRecordTime <= 0) values_.lastRecordTime = values_.firstRecordTime;
        }
        if (resumed_) pass_.halfLimit = pass_.stopOffset = 0;
        visitors_->ReleaseVisitors(); // no record comes any more: only the sessions are read on
        last_ = root_->GetLastEntryIndex();
        values_.filtersPresent = !doc_.GlobalFilters().empty();
        host_.SetProgressText(kUpdatingReferrersText);
        const auto& defs = doc_.ReportDefinitions();
        if (const auto d18 = defs.find(18); d18 != defs.end()) {
            excludeSpider_ = d18->second.excludeSpider;
            excludeHumans_ = d18->second.excludeHumans;
            excludeAbnormal_ = d18->second.excludeAbnormalVisits;
        }
    }

    // Referrer pages first seen in this scan become short referrers.
    void AddShortReferrers() {
        CookieManager* cookies = doc_.Cookies();
        if (!cookies) return;
        const std::string& domain = CurrentSite().siteDomain;
        for (const auto& entry : TheLookupCaches().refererPages.EntriesBetween(referrerCounter_)) {
            std::string text(entry.text);
            const std::size_t at = domain.empty() ? std::string::npos : text.find(domain);
            if (at != std::string::npos && at <= 12) continue;
            if (NormalizeUrl(text)) cookies->AddShortReferer(text);
        }
    }

    ClickPathSession& SessionAt(std::int32_t i) { return *root_->GetEntryAt(i)->GetSession(); }

    // What the identity pass found, by session: whether an earlier session came from its
    // address, and the next session from its address (-1 none).
    struct AddressChains {
        std::vector<std::uint8_t> returning;
        std::vector<std::int32_t> next;
    };

    // False when cancelled. The identity pass and the short referrers fill the cookie and user
    // managers and chain each address's sessions, none of which the visitor pass reads when no
    // filter is set: they then run beside it, and the chains reach each session once the visitor
    // pass is done with it.
    bool IdentityAndVisitorPasses() {
        values_.pageTotal = values_.resourceTotal = 0;
        sessions_.pageTotal = sessions_.resourceTotal = 0;
        if (values_.filtersPresent || last_ < 0) {
            AddShortReferrers();
            IdentityPass(nullptr);
            return VisitorPass();
        }
        AddressChains chains;
        WorkBeside identity, shortReferrers;
        bool completed = false;
        std::exception_ptr failure;
        analysedBefore_.store(0, std::memory_order_relaxed);
        bool chainedBeside = false;
        try {
            // The short referrers and the visitors of the cookie manager are tables of their own.
            shortReferrers.Start([this] { AddShortReferrers(); });
            identity.Start([this, &chains, &chainedBeside, run = std::this_thread::get_id()] {
                IdentityPass(&chains);
                // Without a thread of its own the work runs before the pass: it chains after it.
                if (std::this_thread::get_id() == run) return;
                chainedBeside = true;
                ChainSessions(chains);
            });
            completed = VisitorPass();
        } catch (...) {
            failure = std::current_exception();
        }
        // A pass cancelled or failed stops the chaining: its sessions are freed.
        PassAnalysedBefore(completed ? last_ + 1 : -1);
        FinishKeepingFailure(identity, failure);
        FinishKeepingFailure(shortReferrers, failure);
        if (failure) std::rethrow_exception(failure);
        if (completed && !chainedBeside) ChainSessions(chains);
        return completed;
    }

    // The sessions before `before` are done with by the visitor pass (-1: it stopped).
    void PassAnalysedBefore(std::int32_t before) {
        analysedBefore_.store(before, std::memory_order_release);
        analysedBefore_.notify_all();
    }

    // Waits for the work; of several failures the first is kept.
    static void FinishKeepingFailure(WorkBeside& work, std::exception_ptr& failure) {
        try {
            work.Finish();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }

    // Behind the visitor pass: each session once the pass is done with it (the returning mark is
    // a bit beside those the pass sets), none once it stopped.
    void ChainSessions(const AddressChains& chains) {
        std::int32_t before = 0;
        for (std::int32_t i = 0; i <= last_; ++i) {
            while (i >= before) {
                before = analysedBefore_.load(std::memory_order_acquire);
                if (before < 0) return;
                if (i >= before) analysedBefore_.wait(before, std::memory_order_acquire);
            }
            const auto at = static_cast<std::size_t>(i);
            if (i + 16 <= last_) PrefetchLine(root_->GetEntryAt(i + 16));
            // Only a session the pass is done with is asked for to be written.
            if (i + 8 < before && (chains.returning[at + 8] || chains.next[at + 8] >= 0))
                if (const ClickPathSession* ahead = root_->GetEntryAt(i + 8)->GetSession())
                    for (std::size_t line = 0; line < sizeof(ClickPathSession); line += 64)
                        PrefetchLine(reinterpret_cast<const char*>(ahead) + line);
            if (!chains.returning[at] && chains.next[at] < 0) continue;
            ClickPathSession& s = SessionAt(i);
            if (chains.returning[at]) s.returningInScan = true;
            if (chains.next[at] >= 0) s.nextSessionOfAddress = chains.next[at];
        }
    }

    // chains: null to chain the sessions themselves, else where their chains go.
    void IdentityPass(AddressChains* chains) {
        CookieManager* cookies = doc_.Cookies();
        // The latest session of each address so far, by the address's number.
        TextDictionary addresses;
        addresses.Reserve(static_cast<std::size_t>(last_ + 1) / 2);
        std::vector<std::int32_t> latest;
        if (chains) {
            chains->returning.assign(static_cast<std::size_t>(last_) + 1, 0);
            chains->next.assign(static_cast<std::size_t>(last_) + 1, -1);
        }
        for (std::int32_t i = 0; i <= last_; ++i) {
            PrefetchAhead(i);
            ClickPathSession& s = SessionAt(i);
            if (cookies) cookies->AddScanCookieVisitor(s.IdentityCookie(), i);
            users_->AddScanUserVisitor(s.UserName(), i);
            if (!IsEmptyOrDash(s.IdentityCookie()) || !IsEmptyOrDash(s.UserName())) continue;
            const std::int32_t address = addresses.Number(s.ClientAddress());
            if (address < 0) continue; // only past the numbers a dictionary has
            const auto at = static_cast<std::size_t>(address);
            if (at >= latest.size()) latest.resize(at + 1, -1);
            const std::int32_t previous = std::exchange(latest[at], i);
            if (previous < 0) continue;
            if (chains) {
                chains->returning[static_cast<std::size_t>(i)] = 1;
                chains->next[static_cast<std::size_t>(previous)] = i;
            } else {
                s.returningInScan = true;
                SessionAt(previous).nextSessionOfAddress = i;
            }
        }
    }

    // A pass over the sessions reads each once, and they lie apart in memory: the entry and
    // the session some places ahead are asked for early, so that the pass does not wait on
    // each session in turn.
    void PrefetchAhead(std::int32_t i) const {
        if (i + 16 <= last_) PrefetchLine(root_->GetEntryAt(i + 16));
        if (i + 8 > last_) return;
        if (const ClickPathSession* ahead = root_->GetEntryAt(i + 8)->GetSession()) PrefetchLine(ahead);
    }

    // Gathering reads more of each session: the whole session some places ahead, then, once it
    // is there, its page hits (up to session last).
    void PrefetchSessionsAhead(std::int32_t i, std::int32_t last) const {
        if (i + 16 <= last) PrefetchLine(root_->GetEntryAt(i + 16));
        if (i + 8 <= last)
            if (const ClickPathSession* ahead = root_->GetEntryAt(i + 8)->GetSession())
                for (std::size_t at = 0; at < sizeof(ClickPathSession); at += 64)
                    PrefetchLine(reinterpret_cast<const char*>(ahead) + at);
        if (i + 4 > last) return;
        if (const ClickPathSession* ahead = root_->GetEntryAt(i + 4)->GetSession();
            ahead && !ahead->pageHits.empty()) {
            const char* hits = reinterpret_cast<const char*>(ahead->pageHits.data());
            const std::size_t bytes = ahead->pageHits.size() * sizeof(SessionPageHit);
            for (std::size_t at = 0; at < bytes && at < 512; at += 64)
                PrefetchLine(hits + at);
        }
    }

    // The page texts as the gathering threads read them while the behaviour tests number new
    // pages (a session of resources only enters at the page that referred them): the texts of
    // the pass's start, and those the tests add, filed before the tests pass their session. The
    // dictionary itself is then touched by the tests alone.
    class PassPageTexts {
      public:
        // sessions: at most one page is added per session.
        PassPageTexts(const TextDictionary& pages, std::size_t sessions) : base_(pages.NextNumber()) {
            const std::int32_t nearEnd = static_cast<std::int32_t>(
                std::min<std::int64_t>(base_, 2 * static_cast<std::int64_t>(pages.Size()) + 1024));
            near_.resize(static_cast<std::size_t>(std::max(nearEnd, 0)));
            for (const NumberedText& e : pages.EntriesBetween(-1)) {
                if (e.number < nearEnd)
                    near_[static_cast<std::size_t>(e.number)] = e.text;
                else
                    far_.emplace(e.number, e.text);
            }
            added_.resize(sessions);
        }
        // By the tests, after each session: files what the dictionary numbered since.
        void FileAdded(const TextDictionary& pages) {
            for (std::int32_t n = base_ + filed_; n < pages.NextNumber(); ++n, ++filed_)
                if (static_cast<std::size_t>(filed_) < added_.size())
                    if (const auto t = pages.Text(n)) added_[static_cast<std::size_t>(filed_)] = *t;
        }
        std::optional<std::string_view> Text(std::int32_t number) const {
            if (number < 0) return std::nullopt;
            std::string_view text;
            if (static_cast<std::size_t>(number) < near_.size()) {
                text = near_[static_cast<std::size_t>(number)];
            } else if (const auto it = far_.empty() ? far_.end() : far_.find(number); it != far_.end()) {
                text = it->second; // a number of the pass's start keeps its text
            } else if (number >= base_ && static_cast<std::size_t>(number - base_) < added_.size()) {
                text = added_[static_cast<std::size_t>(number - base_)];
            }
            if (text.data() == nullptr) return std::nullopt;
            return text;
        }

      private:
        std::int32_t base_;
        std::int32_t filed_ = 0;
        std::vector<std::string_view> near_;
        std::unordered_map<std::int32_t, std::string_view> far_;
        std::vector<std::string_view> added_;
    };

    // One counted page of a session as the referrer analysis takes it, and a session's pages.
    struct GatheredHit {
        std::string_view page, referrer;
        std::int32_t pageId, textId, time, pageIndex;
        bool external, paid;
    };
    struct GatheredSession {
        ClickPathSession* session;
        std::int32_t number;
        std::uint32_t firstHit, hitCount;
        bool acceptsCookies, paidClickRecords;
    };
    // The sessions of a stretch whose referrers are analysed, gathered beside the analysis.
    struct GatheredStretch {
        std::int32_t begin = 0, end = 0; // session numbers
        std::vector<GatheredSession> sessions;
        std::vector<GatheredHit> hits;
        std::atomic<bool> ready{false};
    };

    // False when cancelled.
    bool VisitorPass() {
        // A session's behaviour test reads the page totals of the sessions before it, and its
        // referrers are numbered in session order: the tests run in turn on a thread beside. Behind
        // them, threads gather stretch by stretch what the referrer analysis reads of the sessions
        // (they lie apart in memory, which is what a pass over them waits for), and the analysis
        // here takes the stretches in turn. No two of them hold one session at once.
        // By session: whether its referrers are analysed, and the page a session without counted
        // pages enters at (-1 none), both set by the tests.
        std::vector<std::uint8_t> analysed(static_cast<std::size_t>(last_) + 1, 0);
        std::vector<std::int32_t> entryPages(static_cast<std::size_t>(last_) + 1, -1);
        const std::int32_t sessions = last_ + 1;
        PassPageTexts pageTexts(TheLookupCaches().pages, static_cast<std::size_t>(sessions));
        const std::int32_t size = std::clamp<std::int32_t>(sessions / 64, 16, 1024);
        std::vector<GatheredStretch> stretches(static_cast<std::size_t>((sessions + size - 1) / size));
        for (std::size_t k = 0; k < stretches.size(); ++k) {
            stretches[k].begin = static_cast<std::int32_t>(k) * size;
            stretches[k].end = std::min(sessions, stretches[k].begin + size);
        }
        testsDone_.store(0, std::memory_order_relaxed);
        stopTests_.store(false, std::memory_order_relaxed);
        nextStretch_.store(0, std::memory_order_relaxed);
        gatherFailed_.store(false, std::memory_order_relaxed);
        WorkBeside tests, gatherers[kGatherThreads];
        bool completed = false;
        std::exception_ptr failure;
        try {
            tests.Start([this, &analysed, &entryPages, &pageTexts] {
                struct Done { // whatever happens, the others are not left waiting for sessions
                    std::atomic<std::int32_t>& done;
                    std::int32_t all;
                    ~Done() { done.store(all, std::memory_order_release); }
                } done{testsDone_, last_ + 1};
                TestSessions(analysed, entryPages, pageTexts);
            });
            for (WorkBeside& g : gatherers)
                g.Start([this, &analysed, &entryPages, &pageTexts, &stretches] {
                    try {
                        GatherStretches(analysed, entryPages, pageTexts, stretches);
                    } catch (...) {
                        gatherFailed_.store(true, std::memory_order_release);
                        throw;
                    }
                });
            completed = AnalyseStretches(stretches);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!completed) stopTests_.store(true, std::memory_order_relaxed);
        FinishKeepingFailure(tests, failure);
        for (WorkBeside& g : gatherers)
            FinishKeepingFailure(g, failure);
        if (failure) std::rethrow_exception(failure);
        return completed;
    }

    // The behaviour tests and page totals of the sessions in turn. Their page consolidation may
    // number pages, so the tests also find the entry pages, as the serial order did.
    void TestSessions(std::vector<std::uint8_t>& analysed, std::vector<std::int32_t>& entryPages,
                      PassPageTexts& pageTexts) {
        const TextDictionary& pages = TheLookupCaches().pages;
        for (std::int32_t i = 0; i <= last_; ++i) {
            if (stopTests_.load(std::memory_order_relaxed)) return;
            PrefetchAhead(i);
            ClickPathSession& s = SessionAt(i);
            const auto at = static_cast<std::size_t>(i);
            analysed[at] = TestSession(s) ? 1 : 0;
            if (analysed[at]) entryPages[at] = EntryPageOfResources(s);
            pageTexts.FileAdded(pages);
            testsDone_.store(i + 1, std::memory_order_release);
        }
    }

    // True when the session's referrers are analysed.
    bool TestSession(ClickPathSession& s) {
        const bool robot = s.IsRobotByBehaviour();
        if (robot && excludeAbnormal_) return false;
        if (s.spider && excludeSpider_) return false;
        if (!excludeHumans_) s.ConsolidatePageHits();
        if (!s.spider && !robot) {
            const std::int32_t net = s.GetNetHitCount();
            values_.pageTotal += net;
            if (net > 0) values_.resourceTotal += s.resourceCount;
            sessions_.pageTotal = values_.pageTotal;
            sessions_.resourceTotal = values_.resourceTotal;
            if (excludeHumans_) return false;
        }
        return !(values_.filtersPresent &&
                 SessionMatchesFilters(s, &doc_.GlobalFilters(), doc_.Countries(), &filterContext_, false));
    }

    // A session with no counted page but resources referred from a page of the site enters at
    // that page (-1 none).
    std::int32_t EntryPageOfResources(ClickPathSession& s) const {
        const std::string& domain = CurrentSite().siteDomain;
        if (s.pageCount != 0 || domain.empty()) return -1;
        for (const std::string& ref : s.ResourceInternalReferrers()) {
            const std::size_t at = ref.find(domain);
            if (at == std::string::npos) continue;
            std::string_view rest = std::string_view(ref).substr(at + domain.size());
            rest = rest.substr(0, rest.find('?'));
            return TheLookupCaches().pages.Find(rest);
        }
        return -1;
    }

    // Takes the stretches not yet taken, each once the tests are past it.
    void GatherStretches(const std::vector<std::uint8_t>& analysed,
                         const std::vector<std::int32_t>& entryPages, const PassPageTexts& pageTexts,
                         std::vector<GatheredStretch>& stretches) {
        for (;;) {
            const std::size_t k = nextStretch_.fetch_add(1, std::memory_order_relaxed);
            if (k >= stretches.size()) return;
            GatheredStretch& stretch = stretches[k];
            while (testsDone_.load(std::memory_order_acquire) < stretch.end) {
                if (stopTests_.load(std::memory_order_relaxed)) return;
                std::this_thread::yield();
            }
            if (stopTests_.load(std::memory_order_relaxed)) return;
            for (std::int32_t i = stretch.begin; i < stretch.end; ++i) {
                PrefetchSessionsAhead(i, stretch.end - 1);
                if (analysed[static_cast<std::size_t>(i)])
                    GatherSession(i, entryPages[static_cast<std::size_t>(i)], pageTexts, stretch);
            }
            stretch.ready.store(true, std::memory_order_release);
        }
    }

    // The session's pages with their texts; entryPageId: see EntryPageOfResources.
    void GatherSession(std::int32_t i, std::int32_t entryPageId, const PassPageTexts& pageTexts,
                       GatheredStretch& stretch) {
        const LookupCaches& caches = TheLookupCaches();
        ClickPathSession& s = SessionAt(i);
        GatheredSession g;
        g.session = &s;
        g.number = i;
        g.firstHit = static_cast<std::uint32_t>(stretch.hits.size());
        g.acceptsCookies = !IsEmptyOrDash(s.IdentityCookie());
        g.paidClickRecords = s.hasPaidClickRecords;
        auto& hits = s.pageHits;
        for (std::size_t k = 0; k < hits.size(); ++k) {
            SessionPageHit& hit = hits[k];
            // A later page without an outside referrer leaves nothing to the analysis that the
            // session's first page did not (ReferrerAnalysisHost::AnalyseReferrer).
            if (k > 0 && hit.referrerClass != kExternalReferrer) continue;
            GatheredHit h;
            h.referrer = "-";
            h.external = false;
            h.pageId = hit.pageId;
            if (k == 0 && entryPageId >= 0) {
                h.pageId = entryPageId;
                if (hits.size() == 1) {
                    hit.pageId = entryPageId;
                    hit.time = -1;
                }
            }
            const auto pageText = pageTexts.Text(h.pageId);
            h.page = pageText ? *pageText : std::string_view();
            if (hit.referrerClass == kExternalReferrer) {
                if (const auto t = caches.refererPages.Text(hit.referrerId)) h.referrer = *t;
                h.external = true;
            } else if (hit.referrerClass == kInternalReferrer) {
                if (const auto t = pageTexts.Text(hit.referrerId)) h.referrer = *t;
            }
            h.textId = hit.referrerClass == kNoReferrer ? h.pageId : hit.referrerId;
            h.time = hit.time;
            h.pageIndex = static_cast<std::int32_t>(k);
            h.paid = hit.paid;
            stretch.hits.push_back(h);
        }
        g.hitCount = static_cast<std::uint32_t>(stretch.hits.size()) - g.firstHit;
        stretch.sessions.push_back(g);
    }

    // False when cancelled (or when a stretch could not be gathered: the failure follows).
    bool AnalyseStretches(std::vector<GatheredStretch>& stretches) {
        std::string previousKey;
        std::int32_t previousKeySession = -1;
        for (GatheredStretch& stretch : stretches) {
            if (host_.PollCancelEvent()) return false;
            // With a single session the divisor would be 0: the pass is then complete.
            host_.SetPercentage(
                last_ > 0 ? static_cast<int>(static_cast<std::int64_t>(stretch.begin) * 100 / last_) : 100);
            while (!stretch.ready.load(std::memory_order_acquire)) {
                if (gatherFailed_.load(std::memory_order_acquire)) return false;
                std::this_thread::yield();
            }
            for (const GatheredSession& g : stretch.sessions) {
                ClickPathSession& s = *g.session;
                for (std::uint32_t at = g.firstHit; at < g.firstHit + g.hitCount; ++at) {
                    const GatheredHit& h = stretch.hits[at];
                    reports_.SetCurrentPageText(h.page, h.pageId);
                    reports_.SetVisitorNumber(g.number);
                    SessionPageHit hit; // what the analysis reads of the page hit
                    hit.pageId = h.pageId;
                    hit.time = h.time;
                    hit.paid = h.paid;
                    // The records only ever go: a session without them reads none.
                    const bool paidRecords = g.paidClickRecords && s.hasPaidClickRecords;
                    ReferrerCall call;
                    call.textId = h.textId;
                    call.text = h.referrer;
                    call.session = &s;
                    call.visitor = g.number;
                    call.firstPage = h.pageIndex == 0;
                    call.pageHit = &hit;
                    call.pageIndex = h.pageIndex;
                    call.external = h.external;
                    call.hasPaidClickRecords = paidRecords;
                    call.acceptsCookies = g.acceptsCookies ? 1 : 0;
                    call.searchReferralLater = true;
                    reports_.AnalyseReferrer(call);
                    if (paidRecords && !reports_.EngineHostText().empty())
                        s.MatchPaidClickRecords(reports_.EngineHostText());
                    const std::string_view key = reports_.CurrentKeyText();
                    if (!key.empty()) {
                        if (previousKeySession == g.number && previousKey == key) ++s.repeatedReferrerCount;
                        previousKey.assign(key);
                        previousKeySession = g.number;
                    }
                }
            }
            std::vector<GatheredSession>().swap(stretch.sessions);
            std::vector<GatheredHit>().swap(stretch.hits);
            PassAnalysedBefore(stretch.end);
        }
        return true;
    }

    void CancelledDuringVisitorPass() {
        host_.SetPercentage(0);
        doc_.ClearPageHistory();
        tasks_.clear();
        ClearLookupCaches();
        sessions_.referrers.Clear();
        doc_.Clear404Pages();
        if (Error404Manager* errors = doc_.Errors404()) errors->Reset();
        doc_.ClearPageIds();
        if (DataLog* r = Reader()) r->Rewind();
        FreeTables();
        doc_.SetScanAborted(true);
        ctx_.reader = nullptr;
        doc_.ReplaceReader(nullptr);
    }

    const GlobalReportsDefinition* Definition(int id) const {
        const auto& defs = doc_.ReportDefinitions();
        const auto it = defs.find(id);
        return it == defs.end() ? nullptr : &it->second;
    }

    void CompleteLastRecordTime() {
        if (dateFilter_ || values_.lastRecordTime != 0) return;
        DataLog* reader = Reader();
        values_.lastRecordTime = reader ? reader->MarkLastRecordTime() : 0;
        if (values_.lastRecordTime <= 0) values_.lastRecordTime = values_.firstRecordTime;
    }

    void ReportRun() {
        const FreedPagesKeptBriefly briefly(kReportRunFreedPagesMs);
        host_.DisableCancelButton();
        CompleteLastRecordTime();
        // The per-hit analysis also raises the flag when it met paid clicks.
        values_.paidClickFlag = values_.paidClickFlag || sessions_.paidClickFlag;
        reports_.SetUserManager(*users_);

        ReportRunPlan plan;
        ReportRunValues& run = plan.values;
        run.resultStore = doc_.RunStorePath();
        run.projectFolder = doc_.ProjectFolder();
        run.textFolder = clickPathStore_.parent_path();
        run.firstRecordTime = values_.firstRecordTime;
        run.lastRecordTime = values_.lastRecordTime;
        run.aolRatio = values_.proxyRatio;
        run.cookies = doc_.Cookies();
        run.users = users_.get();
        run.spiders = spiders_.get();
        run.zones = doc_.Countries();
        run.filters = &doc_.GlobalFilters();
        run.progress = &host_;
        run.sessionNumberBase = &lastSessionNo_;
        run.pageIds = doc_.PageIds();
        std::copy(std::begin(watermarks_), std::end(watermarks_), std::begin(run.watermarks));
        run.clickPathOption = doc_.ClickPathOn();
        run.projectType = Mode();
        run.sessionTimeout = doc_.SessionTimeout();
        run.w3cLog = values_.w3cSample;
        run.unicode = sessions_.settings.unicode;
        run.siteDomain = sessions_.settings.siteDomain;
        run.subDomain = sessions_.settings.subDomain;
        plan.definitions = [this](int id) { return Definition(id); };
        plan.clickPathOn = doc_.ClickPathOn();
        plan.internalSearchHasLocation = doc_.InternalSearchHasLocation();
        plan.paidClicks = values_.paidClickFlag;
        plan.clickPathStore = clickPathStore_;

        // Page history: a fresh scan starts its files again; the history ends on the day of the
        // record the reader stopped on.
        if (Mode() == 0) {
            const fs::path folder = doc_.RunStorePath().parent_path();
            DeleteScanFile(folder, "pagesInbounds", doc_.ResultFolder());
            DeleteScanFile(folder, "pagesOutbounds", doc_.ResultFolder());
        }
        if (DataLog* reader = Reader(); reader && !doc_.DateConflicts().acceptOverlap) {
            std::tm day = reader->Hit().dateTime;
            day.tm_hour = day.tm_min = day.tm_sec = 0;
            plan.historyDay = DateToSeconds(day);
        }
        if (!dateFilter_)
            plan.dateRange = std::make_pair(values_.firstRecordTime, values_.lastRecordTime);
        else if (visitors_->HitFilters().LastKeptTime() != -1)
            plan.dateRange = std::make_pair(visitors_->HitFilters().FirstKeptTime(),
                                            visitors_->HitFilters().LastKeptTime());
        // The referrer reports are written first; the standard steps may start what reads
        // nothing of theirs beside them.
        RunReportSteps(reports_, plan, *root_, [this] { reports_.FinishScan(host_); });
    }

    void EndOfScan() {
        tasks_.clear();
        host_.SetPercentage(0);
        const bool cumulative = Mode() != 0;
        // A month pass that ran to the end of the files holds the run's last month, whether or not
        // the document knew that month beforehand.
        const bool lastMonth = doc_.PeriodMonth() == doc_.LastPeriodMonth() ||
                               (Mode() == 1 && !pass_.periodEnded && !pass_.moreFiles);
        DataLog* reader = Reader();
        if (reader && !(cumulative && !lastMonth)) reader->Rewind();
        const DateConflictChoices& choices = doc_.DateConflicts();
        if (cumulative && reader) {
            const std::int32_t last = reader->MarkLastRecordTime();
            if (!(choices.acceptOverlap && last <= doc_.LastProcessedTime())) {
                std::int32_t first = values_.firstRecordTime;
                if (doc_.FirstProcessedTime() > 0 && doc_.FirstProcessedTime() < first)
                    first = doc_.FirstProcessedTime();
                doc_.WriteRepInfo(first, last);
            }
        }
        if (cumulative && lastMonth && !pass_.periodEnded && reader) {
            const std::int32_t last = reader->MarkLastRecordTime();
            // The sessions still open within one time-out of the last record may go on next run;
            // the window is the project's time-out also on a first run (no continuation yet).
            if (!choices.acceptOverlap) reports_.WriteUnclosedSessions(last, doc_.SessionTimeout());
        }
        doc_.ClearPageHistory();
        FreeTablesLater();
        if (!pass_.periodEnded) {
            ctx_.reader = nullptr;
            doc_.ReplaceReader(nullptr);
        }
        reports_.CloseReports();
    }

    ScanDocument& doc_;
    JobHost& host_;
    ReportRunHost& reports_;
    ScanPassState& pass_;
    ScanValues& values_;

    ScanTableContext ctx_;
    SessionScanContext sessions_;
    VisitorFilterContext filterContext_;
    std::unique_ptr<AuthUsersManager> users_;
    std::unique_ptr<SpiderCatalog> spiders_;
    std::unique_ptr<EntryPage> root_;
    SessionCloser closer_; // entry numbers of root_
    std::unique_ptr<TableVectorOfFields> prototype_;
    std::unique_ptr<TableOfTables> visitors_;
    std::vector<ReferrerReportTask> tasks_;
    fs::path clickPathStore_;
    TraceFile trace_;
    bool traceOpened_ = false;
    ScanQuestionState questions_;
    std::int32_t referrerCounter_ = -1;
    std::int32_t lastSessionNo_ = -1;
    std::int32_t watermarks_[4] = {-1, -1, -1, -1};
    std::int64_t nextCheckpoint_ = kScanCheckpointLines;
    std::int32_t last_ = -1;
    std::atomic<std::int32_t> testsDone_{0}; // the sessions the behaviour tests are past
    std::atomic<bool> stopTests_{false};
    static constexpr int kGatherThreads = 2;
    std::atomic<std::size_t> nextStretch_{0}; // the next stretch a gathering thread takes
    std::atomic<bool> gatherFailed_{false};
    std::atomic<std::int32_t> analysedBefore_{0}; // see PassAnalysedBefore
    bool resumed_ = false;
    bool dateFilter_ = false;
    bool fileHadRecords_ = false;
    bool excludeSpider_ = false;
    bool excludeHumans_ = false;
    bool excludeAbnormal_ = false;
};

// A file written anew whose bytes never reached the disk is gone again, as a write that fails.
void TellUnflushed(DeferredFolderSyncs& flushes) {
    for (const fs::path& file : flushes.Settle())
        ShowMessage("Cannot write to the file " + file.string() + ".");
}

} // namespace

void LogScanThread(ScanDocument& document, JobHost& host, ReportRunHost& reports) {
    // The pass's many result files have their folders, and the bytes of those it writes anew,
    // flushed beside it, all done and told before it ends.
    DeferredFolderSyncs flushes;
    try {
        LogScan scan(document, host, reports);
        scan.Run();
    } catch (...) {
        // The scan tables are gone with the scan; the document must not take the pass as done.
        document.SetScanAborted(true);
        try {
            TellUnflushed(flushes);
        } catch (...) {
        }
        throw;
    }
    TellUnflushed(flushes);
}

void RunLogScan(ScanDocument& document, JobHost& host, ReportRunHost& reports) {
    RunJob(host, [&](JobHost& h) { LogScanThread(document, h, reports); });
}

} // namespace quarn
