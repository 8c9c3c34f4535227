#include "reports/ReportSessionView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "platform/Messages.h"
#include "reports/GlobalReports.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"

namespace quarn {

// One view per session of the scan lives through the whole report run.
static_assert(sizeof(ReportSession) <= 112);

SessionViews ViewsOfEntries(EntryPage* root, const GlobalFilterList* filters, const ZoneManager* zones) {
    SessionViews out;
    if (!root) return out;
    const bool hasFilters = filters && !filters->empty();
    const std::int32_t last = root->GetLastEntryIndex();
    out.sessions.reserve(static_cast<std::size_t>(last + 1));
    for (std::int32_t i = 0; i <= last; ++i) {
        EntryPage* entry = root->GetEntryAt(i);
        ClickPathSession* s = entry ? entry->GetSession() : nullptr;
        if (!s) continue;
        ReportSession v;
        v.entryIndex = i;
        v.entry = entry;
        v.filteredOut = hasFilters && s->MatchesFilters(filters, zones, false);
        v.spider = s->spider;
        v.robot = s->IsRobotByBehaviour();
        v.aol = s->proxyOnlyVisitor;
        v.continues = s->recentVisit;
        v.returning = s->IsReturningVisitor();
        v.ipv6 = s->ipv6Client;
        v.firstHitTime = s->firstHitTime;
        v.lastHitTime = s->lastHitTime;
        v.hitCount = s->hitCount;
        v.netPages = s->GetNetHitCount();
        v.duration = s->GetDuration();
        v.timedLength = s->GetPageSpan();
        v.kiloBytes = s->kiloBytes;
        v.hits = s->Hits();
        v.SetClientAddress(s->ClientAddress());
        if (s->cookieRecorded && s->IdentityCookie() != "-") v.SetCookie(s->IdentityCookie());
        if (v.IdentityKind() > 1 && s->HasIdentityText()) v.SetUserName(s->UserName());
        if (v.IdentityKind() > 2 && s->specialCookieRecorded) v.SetSpecialCookie(s->SpecialCookie());
        v.SetSpiderName(s->SpiderName());
        v.SetUserAgent(s->UserAgent());
        out.w3cLog = out.w3cLog || s->w3cLog;
        out.sessions.push_back(v);
    }
    return out;
}

ReportRunInputs RunInputsOf(GlobalReports& run, std::span<const ReportSession> sessions) {
    const ReportRunSetup& setup = run.Setup();
    ReportRunInputs in;
    in.sessions = sessions;
    in.firstRecordTime = setup.firstRecordTime;
    in.lastRecordTime = setup.lastRecordTime;
    in.aolRatio = setup.aolRatio;
    in.aolEstimate = &run.AolEstimateRef();
    in.sessionNumberBase = run.SessionNumber(0) - 1;
    in.cookies = setup.cookies;
    in.users = setup.users;
    return in;
}

bool ExcludedByDefinition(const ReportSession& s, const GlobalReportsDefinition& d) {
    if (s.spider && d.excludeSpider) return true;
    if (s.robot && d.excludeAbnormalVisits) return true;
    return !s.spider && !s.robot && d.excludeHumans;
}

double AolScale(double aolRatio) {
    const double rest = 1.0 - aolRatio;
    return rest >= 0.0001 ? 1.0 / rest : 1.0;
}

void CountSessionGoals(ActionResult& row, const ReportSession& s, const std::vector<std::int32_t>& goalIds,
                       bool everyMatch) {
    if (s.entry && !goalIds.empty()) AttachSessionGoals(row, *s.entry, goalIds, everyMatch);
}

ActionResult NewGoalCounts(const ResultTable& table, const ReportRunInputs& in) {
    ActionResult r(static_cast<int>(table.goalIds.size()));
    r.SetManagers(in.cookies, in.users);
    return r;
}

void PutTextCell(unsigned char* cell, int width, std::string_view text) {
    // An empty view may have no data at all, which memcpy may not be given.
    if (width <= 0 || text.empty()) return;
    std::memcpy(cell, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(width - 1)));
}

void PutAverageTimeCell(unsigned char* cell, int width, std::int64_t timeSum, std::int64_t timedVisits) {
    char text[64];
    if (timedVisits < 1) {
        std::snprintf(text, sizeof text, "    -");
    } else {
        const std::int64_t minutes = timeSum / (timedVisits * 60);
        const std::int64_t seconds = (timeSum / timedVisits) % 60;
        std::snprintf(text, sizeof text, "%lld:%2.2lld", static_cast<long long>(minutes),
                      static_cast<long long>(seconds));
    }
    PutTextCell(cell, std::min(width, 10), text);
}

void PutReturningCell(unsigned char* cell, double returning, double divisor) {
    const double share = returning == 0.0 || divisor == 0.0 ? 0.0 : returning / divisor * 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%3.2f", share);
    // Seven bytes hold the text and its zero; a share above 999.99 cannot occur (returning
    // visits are a part of the divisor).
    std::memcpy(cell, text, std::min<std::size_t>(std::strlen(text), 6));
    cell[6] = 0;
    le::PutI32(cell + 7, static_cast<std::int32_t>(divisor));
}

bool WriteReportOutput(DBInterface& store, const StorePath& path, const ResultTable& table,
                       std::int32_t reportId, const ReportOutput& out,
                       const std::filesystem::path& refsFile) {
    if (!out.failure.empty()) {
        ShowMessage(out.failure);
        return true;
    }
    bool ok = true;
    if (!out.rows.empty()) {
        std::vector<const unsigned char*> records;
        records.reserve(out.rows.size());
        for (const auto& r : out.rows)
            records.push_back(r.data());
        ok = store.insertRecords(path, table.name, records, table.recordSize) == 0;
    }
    if (ok && !out.packedRows.Empty()) ok = store.insertRecords(path, table.name, out.packedRows) == 0;
    if (ok && out.madeRowCount != 0)
        ok = store.insertRecordRuns(path, table.name, out.madeRowCount, table.recordSize, out.madeRows,
                                    true) == 0;
    // A sort column beyond the table's fields has nothing to index.
    if (ok && out.indexField >= 1 && out.indexField < static_cast<std::int32_t>(table.fields.size()))
        ok = store.createIndex(path, table.name, out.indexField, true, false) == 0;
    if (out.hasReferenceBlock && !refsFile.empty()) {
        ClickPathRefBlock block(refsFile, reportId);
        for (const auto& [row, refs] : out.references)
            block.AddRow(row, refs);
        block.AddEntries(out.referenceEntries);
        // A reference file that cannot be written costs the links, not the table.
        block.Close();
    }
    if (out.writeTotals) ok = WriteTableTotals(store, path, table.name, out.totals) && ok;
    if (!out.sums.empty()) ok = WriteReportSums(store, path, reportId, out.sums) && ok;
    return ok;
}

} // namespace quarn
