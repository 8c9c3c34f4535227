// The display-network report: one row per referrer of the run's paid display-network clicks,
// gathered from every session, with the paid-visitor file "adwords_usrs" that the click-abuse
// analysis reads and the visitor records of the date window.
#include <cstdio>
#include <map>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "output/GoalCounting.h"
#include "output/ReportEngine.h"
#include "platform/Bytes.h"
#include "platform/Error.h"
#include "platform/Messages.h"
#include "platform/Prefetch.h"
#include "reports/AheadTasks.h"
#include "reports/ReportSessionView.h"
#include "reports/WorkFileEscaping.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanProgress.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr int kPriceCellText = 10;

// Every referrer of the report as its row will show it.
struct ReferrerClicks {
    std::int64_t timeSum = 0;
    std::int32_t timedClicks = 0;
    std::int32_t clicks = 0;
    std::int32_t returning = 0;
    // The sessions of the clicks, each once: the sessions are passed over in ascending order.
    std::vector<std::int32_t> kept, excluded;
    ValueStats pages;
};

} // namespace

std::string FormatDisplayNetworkLine(const DisplayNetworkVisitor& v, std::size_t limit, bool& cut) {
    char head[96];
    std::snprintf(head, sizeof head, "%s%ld\t", v.marked ? "*" : "", static_cast<long>(v.reference));
    std::string line = head;
    line += EscapeWorkFileText(v.address);
    line += '\t';
    line += EscapeWorkFileText(v.cookie);
    std::snprintf(head, sizeof head, "\t%d\t%d\t%ld\t%ld\t{", v.spider ? 1 : 0, v.ipv6 ? 1 : 0,
                  static_cast<long>(v.browserNumber), static_cast<long>(v.stayTime));
    line += head;
    cut = false;
    for (std::size_t i = 0; i < v.clicks.size(); ++i) {
        const DisplayNetworkClick& c = v.clicks[i];
        std::snprintf(head, sizeof head, "{%ld\t%ld\t", static_cast<long>(c.time),
                      static_cast<long>(c.pageId));
        std::string click = (i ? "," : "") + std::string(head) + EscapeWorkFileText(c.referrer) + '\t' +
                            EscapeWorkFileText(c.clickId) + "\t}";
        // The reader takes lines of a bounded length: the clicks that would pass it stay out.
        if (line.size() + click.size() + 2 > limit) {
            cut = true;
            break;
        }
        line += click;
    }
    line += "}\n";
    return line;
}

std::vector<char> ReportEngine::SessionsThatMayClick(EntryPage* root,
                                                     const GlobalReportsDefinition& definition) const {
    const std::int32_t last = root ? root->GetLastEntryIndex() : -1;
    if (threads_ <= 1 || last < 1024) return {};
    // Consolidating a session's paid clicks claims their ids for the run, in session order: the
    // sessions with paid-click lists are consolidated in that order on the run's thread. Those
    // without have nothing to claim: their consolidation only marks the session, so they are
    // done here, in stretches beside one another, each session by one thread.
    const auto count = static_cast<std::size_t>(last) + 1;
    std::vector<char> may(count, 0);
    RunStretches(StretchEnds(std::vector<std::size_t>(count, 1), threads_),
                 [&](std::size_t, std::size_t begin, std::size_t end) {
                     for (std::size_t j = begin; j < end; ++j) {
                         EntryPage* entry = root->GetEntryAt(static_cast<std::int32_t>(j));
                         ClickPathSession* s = entry ? entry->GetSession() : nullptr;
                         if (!s) continue;
                         // A session whose behaviour is still to be judged is judged in order.
                         if (!s->proxyOnlyVisitor && !(s->pagesConsolidated && s->behaviourChecked)) {
                             may[j] = 1;
                             continue;
                         }
                         const bool robot = s->IsRobotByBehaviour();
                         if ((s->spider && definition.excludeSpider) ||
                             (robot && definition.excludeAbnormalVisits) ||
                             (!s->spider && !robot && definition.excludeHumans))
                             continue;
                         if (!s->PaidClickRecords().empty() || !s->PaidClickHits().empty()) {
                             may[j] = 1;
                             continue;
                         }
                         s->ConsolidatePaidClickRecords();
                     }
                 });
    return may;
}

// The report and then the paid-visitor file.
class DisplayNetworkOutput final : public EngineTaskOutput {
  public:
    EngineReport report;
    std::vector<DisplayNetworkVisitor> visitors;
    void Write(ReportEngine& engine) override {
        engine.WriteReport(report);
        engine.WritePaidVisitorFile(visitors);
    }
};

std::unique_ptr<EngineTaskOutput> ReportEngine::doReport7(const EngineTaskContext& task, EntryPage* root,
                                                          const GlobalReportsDefinition& definition) {
    const std::int32_t reportId = definition.ID;
    auto output = std::make_unique<DisplayNetworkOutput>();
    EngineReport& report = output->report;
    BeginReport(task, reportId, report);
    const ResultTable& table = report.table;
    const std::vector<std::int32_t>& goalIds = table.goalIds;
    report.writeReferences = true;
    report.referencesId = reportId;
    report.writeTotals = true;
    report.writeDistributionTotals = true;
    report.visitorRecords = std::make_unique<RecPerTimeConverter>(doc_.ResultFolder(), doc_.ProjectType());
    RecPerTimeConverter& records = *report.visitorRecords;
    records.SetFieldTypes(definition.columns);
    records.SetReport(reportId);
    records.SetManagers(Cookies(), authUsersManager_);
    // The records (well under a megabyte) stay in memory: their file is written and moved in
    // place beside the run at the report's turn, not on the run's thread as they are made.
    records.NewRecordBuffer();

    const GlobalFilterList* filters = doc_.GlobalFilters();
    const bool hasFilters = filters && !filters->empty();
    const std::int32_t last = root ? root->GetLastEntryIndex() : -1;
    std::vector<DisplayNetworkVisitor>& visitors = output->visitors;
    std::map<std::string, ReferrerClicks, std::less<>> referrers;
    const std::vector<char> mayClick = SessionsThatMayClick(root, definition);
    std::vector<std::int32_t> order; // the sessions passed over in order
    order.reserve(mayClick.empty() ? static_cast<std::size_t>(last + 1) : 0);
    for (std::int32_t j = 0; j <= last; ++j)
        if (mayClick.empty() || mayClick[static_cast<std::size_t>(j)]) order.push_back(j);
    const std::size_t count = order.size();
    for (std::size_t k = 0; k < count; ++k) {
        // The sessions are scattered over memory: the ones just ahead are asked for a link at a
        // time (entry, session, its paid-click lists) while this one is consolidated.
        if (k + 6 < count) PrefetchLine(root->GetEntryAt(order[k + 6]));
        if (k + 3 < count)
            if (EntryPage* e = root->GetEntryAt(order[k + 3]))
                if (const ClickPathSession* ahead = e->GetSession()) {
                    const char* bytes = reinterpret_cast<const char*>(ahead);
                    for (std::size_t at = 0; at < sizeof(ClickPathSession); at += 64)
                        PrefetchLine(bytes + at);
                }
        if (k + 2 < count)
            if (EntryPage* e = root->GetEntryAt(order[k + 2]))
                if (const ClickPathSession* ahead = e->GetSession()) {
                    PrefetchLine(&ahead->PaidClickRecords());
                    PrefetchLine(&ahead->PaidClickHits());
                }
        if (k + 1 < count)
            if (EntryPage* e = root->GetEntryAt(order[k + 1]))
                if (const ClickPathSession* next = e->GetSession()) {
                    PrefetchLine(next->PaidClickRecords().data());
                    PrefetchLine(next->PaidClickHits().data());
                }
        const std::int32_t j = order[k];
        EntryPage* entry = root->GetEntryAt(j);
        ClickPathSession* s = entry ? entry->GetSession() : nullptr;
        if (!s) continue;
        const bool robot = s->IsRobotByBehaviour();
        if ((s->spider && definition.excludeSpider) || (robot && definition.excludeAbnormalVisits) ||
            (!s->spider && !robot && definition.excludeHumans))
            continue;
        s->ConsolidatePaidClickRecords();
        const auto& clicks = s->PaidClickRecords();
        if (clicks.empty()) continue;
        const bool excluded = IsExcludedSession(*s);
        const std::int32_t duration = s->GetDuration();
        DisplayNetworkVisitor v;
        v.reference = excluded ? -1 : SessionReference(j);
        v.address = s->ClientAddress();
        v.cookie = SessionAcceptsCookies(*s) ? std::string(s->IdentityCookie()) : std::string();
        v.browserNumber = s->browserNumber;
        v.spider = s->spider;
        v.ipv6 = s->ipv6Client;
        v.marked = s->doubleClickMarker;
        v.stayTime = excluded ? -1
                     : s->latestTime >= 1 && s->latestTime >= s->firstHitTime
                         ? s->latestTime - s->firstHitTime
                         : 0;
        for (const PaidClickRecord& c : clicks)
            v.clicks.push_back({c.time, c.pageId, c.sourceSite, excluded ? std::string() : c.keyword});
        visitors.push_back(std::move(v));
        // A visitor the global filters set aside is in the file, not in the rows.
        if (hasFilters && s->MatchesFilters(filters, doc_.FilterZones(), false)) continue;
        bool first = true;
        for (const PaidClickRecord& c : clicks) {
            records.SetTime(c.time);
            records.SetVisitor(SessionReference(j), j);
            records.SetKeyText(4, c.sourceSite);
            records.FillValues(*entry, first);
            records.CommitRecord();
            first = false;
            ReferrerClicks& r = referrers[c.sourceSite];
            ++r.clicks;
            if (excluded) {
                if (r.excluded.empty() || r.excluded.back() != j) r.excluded.push_back(j);
                continue;
            }
            if (duration >= 1) {
                r.timeSum += duration;
                ++r.timedClicks;
            }
            if (r.kept.empty() || r.kept.back() != j) {
                r.kept.push_back(j);
                r.pages.AddValue(s->GetNetHitCount());
                if (s->IsReturningVisitor()) ++r.returning;
            }
        }
    }

    const RunPriceMap* prices = doc_.NetworkPrices();
    std::vector<std::int64_t> columnTotals(table.columns.size(), 0);
    std::int32_t number = 1;
    for (auto& [referrer, r] : referrers) {
        const auto kept = static_cast<std::int32_t>(r.kept.size());
        const auto all = kept + static_cast<std::int32_t>(r.excluded.size());
        // An excluded visitor counts with the mean pages of the others (1 without others).
        const std::int32_t mean = kept ? r.pages.total / kept : 1;
        for (std::size_t i = 0; i < r.excluded.size(); ++i)
            r.pages.AddValue(mean);
        r.pages.ComputeAverage(all);
        SessionSet sessions;
        for (std::int32_t n : r.kept)
            sessions.AppendUnordered(n);
        for (std::int32_t n : r.excluded)
            sessions.AppendUnordered(n);
        sessions.Normalize();
        AddReferences(report, number, sessions);
        ActionResult goals(static_cast<int>(goalIds.size()));
        if (!goalIds.empty()) {
            goals.SetManagers(Cookies(), authUsersManager_);
            for (std::int32_t n : r.kept)
                if (EntryPage* e = EntryAt(root, n)) AttachFirstMatchingAction(goals, *e, goalIds);
            for (int k = 0; k < goals.ColumnCount(); ++k)
                goals.SetDenominator(k, kept);
        }
        unsigned char* row = report.NewRow(number);
        PutTextCell(row + table.columns[0].offset, table.keyWidth, referrer);
        std::size_t goal = 0;
        for (std::size_t c = 1; c < table.columns.size(); ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = row + col.offset;
            if (IsGoalFieldCode(col.code)) {
                PutRowGoalCell(cell, goals, static_cast<int>(goal++));
                continue;
            }
            switch (col.code) {
            case kCodeAvgPages: {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", r.pages.sum < 0.0001 ? 0.0 : r.pages.sum);
                PutTextCell(cell, 10, text);
                le::PutI32(cell + 12, r.pages.total);
                le::PutI32(cell + 16, r.pages.count);
                AddDistribution(report, reportId, number, r.pages);
                break;
            }
            case kCodeReturning:
                PutReturningCell(cell, r.returning, all);
                break;
            case kCodeVisits:
                le::PutI32(cell, r.clicks);
                columnTotals[c] += r.clicks;
                break;
            case kCodeAvgTime:
                PutAverageTimeCell(cell, col.width, r.timeSum, r.timedClicks);
                break;
            case kCodePrice: {
                const std::string host = referrer.rfind("www.", 0) == 0 ? referrer.substr(4) : referrer;
                const auto it = prices ? prices->find(host) : RunPriceMap::const_iterator();
                char text[32];
                if (prices && it != prices->end())
                    std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(it->second.price));
                else
                    std::snprintf(text, sizeof text, "        ?");
                PutTextCell(cell, kPriceCellText, text);
                break;
            }
            case kCodeSessions:
                le::PutI32(cell, all);
                columnTotals[c] += all;
                break;
            default:
                break;
            }
        }
        ++number;
    }
    for (std::size_t c = 1; c < table.columns.size(); ++c)
        if (table.columns[c].code == kCodeVisits || table.columns[c].code == kCodeSessions)
            report.totals.push_back({table.columns[c].field, false, columnTotals[c], 0.0});
    return output;
}

bool ReportEngine::WritePaidVisitorFile(const std::vector<DisplayNetworkVisitor>& visitors) {
    if (visitors.empty()) return true;
    std::string content;
    bool anyCut = false;
    for (const DisplayNetworkVisitor& v : visitors) {
        bool cut = false;
        content += FormatDisplayNetworkLine(v, kPaidVisitorLineLimit, cut);
        anyCut = anyCut || cut;
    }
    if (anyCut)
        ShowMessage("Some visitors made more display-network clicks than their line of " +
                    std::string(kDisplayNetworkUsersFileName) +
                    " can hold; their further clicks are left out.");
    const std::filesystem::path file = doc_.PaidVisitorFolder() / kDisplayNetworkUsersFileName;
    if (AppendWorkFile(file, content)) return true;
    ShowMessage("The paid visitors of the display network could not be written to " + file.string() + ".");
    return false;
}

} // namespace quarn
