// Report 2 (visitor kinds per day: spiders, people, other robots) and the open sessions a
// cumulative project hands to its next run.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"
#include "platform/Prefetch.h"
#include "reports/GlobalReports.h"
#include "reports/ResultTables.h"
#include "reports/UnclosedSessions.h"
#include "reports/VisitorKinds.h"
#include "reports/WorkFileEscaping.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "store/ReportFieldCode.h"
#include "visitors/IdentityFile.h"

namespace quarn {

namespace {

constexpr const char* kKindLabels[] = {"Spiders", "People", "Others", "Total"};

void PutReturningCell(unsigned char* cell, double returning, double notReturning) {
    std::memset(cell, 0, 11);
    const double all = returning + notReturning;
    const double share = returning == 0.0 || all == 0.0 ? 0.0 : returning / all * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%3.2f", share);
    std::memcpy(cell, text, std::min<std::size_t>(std::strlen(text), 6));
    le::PutI32(cell + 7, static_cast<std::int32_t>(all));
}

FieldList SumsFields() {
    return {PrimaryKeyField(),
            FieldDescriptor(FT_DOUBLE, 8, "VISITS"),
            FieldDescriptor(FT_DOUBLE, 8, "HITS"),
            FieldDescriptor(FT_DOUBLE, 8, "PAGES"),
            FieldDescriptor(FT_DOUBLE, 8, "KB"),
            FieldDescriptor(FT_DOUBLE, 8, "RETURNING"),
            FieldDescriptor(FT_DOUBLE, 8, "NOT_RETURNING")};
}

bool Replace(DBInterface& store, const StorePath& path, std::string_view table, const FieldList& fields) {
    if (StoreHasTable(store, path, table) && (store.selectDatabase(path) != 0 || store.dropTable(table) != 0))
        return false;
    return store.createTable(path, table, fields) == 0;
}

} // namespace

std::int64_t DaysCovered(std::int32_t first, std::int32_t last) {
    if (last < first) return 0;
    // The calendar counts seconds without time zone: a day is 86400 seconds from midnight.
    return (static_cast<std::int64_t>(last) - last % 86400 - (first - first % 86400)) / 86400 + 1;
}

bool WriteVisitorKindsTable(DBInterface& store, const StorePath& path,
                            const std::vector<FieldReportsDefinition>& columns, const VisitorKindSums& k,
                            std::int64_t days, bool unicode) {
    ResultTable table;
    if (!CreateResultTable(store, path, 2, columns, table, unicode)) return false;
    if (days < 1) return true;
    std::vector<std::vector<unsigned char>> rows;
    std::int64_t hitSum = 0, pageSum = 0, visitSum = 0;
    double kbSum = 0.0, returning = 0.0, notReturning = 0.0;
    for (int row = 0; row < 4; ++row) {
        std::vector<unsigned char> r = table.NewRow(row + 1);
        const bool total = row == 3;
        const VisitorKindTotals t = total ? VisitorKindTotals{} : k[row];
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const ResultTable::Column& col = table.columns[c];
            unsigned char* cell = r.data() + col.offset;
            if (c == 0 && col.type == FT_TEXT && col.code != fieldcode::kReturningVisitor) {
                std::memcpy(cell, kKindLabels[row],
                            std::min<std::size_t>(std::strlen(kKindLabels[row]), col.width - 1));
                continue;
            }
            switch (col.code) {
            case fieldcode::kHits: {
                const std::int64_t v = total ? hitSum : static_cast<std::int64_t>(t.hits) / days;
                if (!total) hitSum += v;
                le::PutI32(cell, static_cast<std::int32_t>(v));
                break;
            }
            case fieldcode::kPagesAccessed: {
                const std::int64_t v = total ? pageSum : static_cast<std::int64_t>(t.pages) / days;
                if (!total) pageSum += v;
                le::PutI32(cell, static_cast<std::int32_t>(v));
                break;
            }
            case fieldcode::kVisits: {
                const std::int64_t v = total ? visitSum : static_cast<std::int64_t>(t.visits / days);
                if (!total) visitSum += v;
                le::PutI32(cell, static_cast<std::int32_t>(v));
                break;
            }
            case fieldcode::kKiloBytes: {
                const double v = total ? kbSum : t.kiloBytes / days;
                if (!total) kbSum += v;
                le::PutF64(cell, v);
                break;
            }
            case fieldcode::kReturningVisitor:
                if (total)
                    PutReturningCell(cell, returning, notReturning);
                else
                    PutReturningCell(cell, t.returning, t.notReturning);
                break;
            default:
                break;
            }
        }
        if (!total) {
            returning += t.returning;
            notReturning += t.notReturning;
        }
        rows.push_back(std::move(r));
    }
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : rows)
        ptrs.push_back(r.data());
    return store.insertRecords(path, table.name, ptrs, table.recordSize) == 0;
}

bool WriteVisitorKindsSums(DBInterface& store, const StorePath& path, const VisitorKindSums& sums) {
    if (!Replace(store, path, kVisitorKindsSumsTable, SumsFields())) return false;
    std::vector<std::vector<unsigned char>> rows;
    for (int i = 0; i < 3; ++i) {
        std::vector<unsigned char> r(4 + 6 * 8, 0);
        le::PutI32(r.data(), i + 1);
        const double v[6] = {sums[i].visits,    sums[i].hits,      sums[i].pages,
                             sums[i].kiloBytes, sums[i].returning, sums[i].notReturning};
        for (int f = 0; f < 6; ++f)
            le::PutF64(r.data() + 4 + 8 * f, v[f]);
        rows.push_back(std::move(r));
    }
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : rows)
        ptrs.push_back(r.data());
    return store.insertRecords(path, kVisitorKindsSumsTable, ptrs, 52) == 0;
}

bool ReadVisitorKindsSums(DBInterface& store, const StorePath& path, VisitorKindSums& sums) {
    if (!StoreHasTable(store, path, kVisitorKindsSumsTable)) return false;
    DBResultSet rows(SumsFields());
    if (store.select(path, kVisitorKindsSumsTable, 52, rows) < 0) return false;
    for (auto& s : sums)
        s = VisitorKindTotals{};
    for (bool ok = rows.moveFirst(); ok; ok = rows.moveNext()) {
        const std::int32_t kind = rows.getLong(0) - 1;
        if (kind < 0 || kind > 2) continue;
        sums[kind] = {rows.getDouble(1), rows.getDouble(2), rows.getDouble(3),
                      rows.getDouble(4), rows.getDouble(5), rows.getDouble(6)};
    }
    return true;
}

void GlobalReports::ReportVisitorKinds(const GlobalReportsDefinition& definition) {
    Progress("Generating Report:" + definition.title);
    VisitorKindSums k;
    const std::int32_t first = setup_.firstRecordTime, last = setup_.lastRecordTime;
    const std::int64_t days = last == -1 ? 0 : DaysCovered(first, last);
    if (days >= 1) {
        const std::int32_t lastEntry = LastEntryIndex();
        for (std::int32_t i = 0; i <= lastEntry; ++i) {
            // The sessions lie all over memory: the ones just ahead are asked for a link at a
            // time (entry, then session) while this one is counted.
            if (i + 8 <= lastEntry) PrefetchLine(entryTable_->GetEntryAt(i + 8));
            if (i + 4 <= lastEntry)
                if (const ClickPathSession* ahead = entryTable_->GetEntryAt(i + 4)->GetSession()) {
                    const char* bytes = reinterpret_cast<const char*>(ahead);
                    for (std::size_t at = 0; at < sizeof(ClickPathSession); at += 64)
                        PrefetchLine(bytes + at);
                }
            ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
            if (!s || FilteredOut(*s)) continue;
            const int kind = s->spider ? 0 : s->IsRobotByBehaviour() ? 2 : 1;
            VisitorKindTotals& t = k[kind];
            t.hits += s->hitCount;
            t.kiloBytes += s->kiloBytes;
            t.pages += s->GetNetHitCount();
            // A visit that goes on from the project's previous run was counted there; its hits
            // of this run are this run's.
            if (s->recentVisit) continue;
            if (!s->proxyOnlyVisitor) t.visits += 1;
            if (s->IsReturningVisitor())
                t.returning += 1;
            else if (!s->proxyOnlyVisitor)
                t.notReturning += 1;
        }
        // The AOL estimate scales the visits once, for every kind alike.
        for (auto& t : k)
            t.visits *= VisitScale();
    }
    if (!WriteVisitorKindsTable(resultStore_, resultStorePath_, definition.columns, k, days, setup_.unicode))
        throw QuarnError("r_2 could not be written");
    WriteVisitorKindsSums(resultStore_, resultStorePath_, k);
}

void GlobalReports::WriteUnclosedSessions(std::int32_t lastRecordTime, std::int32_t sessionTimeout) {
    if (lastRecordTime == -1) return;
    std::string text;
    char head[32];
    for (std::int32_t i = 0; i <= LastEntryIndex(); ++i) {
        ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
        if (!s) continue;
        const std::int32_t end = std::max(s->lastHitTime, s->latestTime);
        if (static_cast<std::uint32_t>(lastRecordTime - end) >= static_cast<std::uint32_t>(sessionTimeout))
            continue;
        std::string_view identity;
        int kind = 0;
        if (s->cookieRecorded && !s->IdentityCookie().empty() && s->IdentityCookie() != "-")
            identity = s->IdentityCookie();
        else if (s->HasIdentityText())
            identity = s->UserName(), kind = 1;
        else if (s->specialCookieRecorded && !s->SpecialCookie().empty())
            identity = s->SpecialCookie(), kind = 2;
        else if (!s->proxyOnlyVisitor)
            identity = s->ClientAddress(), kind = 3;
        if (identity.empty()) continue;
        std::snprintf(head, sizeof head, "%lu\t",
                      static_cast<unsigned long>(static_cast<std::uint32_t>(end)));
        text += head;
        // A tab or a line break in a text would cut the line elsewhere: escaped, the identity
        // continues next run like any other.
        text += EscapeFieldText(identity, "\t");
        text += '\t';
        text += std::to_string(kind);
        text += '\t';
        text += EscapeFieldText(s->ClientAddress(), "\t");
        text += '\n';
    }
    if (!WriteFileAtomically(setup_.projectFolder / kUnclosedSessionsName, text))
        throw QuarnError("\"unclosedSess\" could not be written in " + setup_.projectFolder.string());
}

} // namespace quarn
