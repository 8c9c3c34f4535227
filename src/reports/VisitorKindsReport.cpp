// Report 2 (visitor kinds per day: spiders, people, other robots) and the open sessions a
// cumulative project hands to its next run.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "reports/ResultTables.h"
#include "reports/UnclosedSessions.h"
#include "scan/ClickPathSession.h"
#include "scan/ScanTables.h"
#include "visitors/IdentityFile.h"

namespace quarn {

namespace {

constexpr const char* kKindLabels[] = {"Spiders", "People", "Others", "Total"};

struct KindTotals {
    std::int64_t visits = 0, hits = 0, pages = 0;
    double kiloBytes = 0.0, returning = 0.0, notReturning = 0.0;
};

void PutReturningCell(unsigned char* cell, double returning, double notReturning) {
    std::memset(cell, 0, 11);
    const double all = returning + notReturning;
    const double share = returning == 0.0 || all == 0.0 ? 0.0 : returning / all * 100.0;
    char text[32];
    std::snprintf(text, sizeof text, "%3.2f", share);
    std::memcpy(cell, text, std::min<std::size_t>(std::strlen(text), 6));
    le::PutI32(cell + 7, static_cast<std::int32_t>(all));
}

} // namespace

void GlobalReports::ReportVisitorKinds(const GlobalReportsDefinition& definition) {
    Progress("Generating Report:" + definition.title);
    ResultTable table;
    if (!CreateResultTable(resultStore_, resultStorePath_, 2, definition.columns, table, setup_.unicode))
        throw QuarnError("r_2 cannot be created");
    const std::int32_t first = setup_.firstRecordTime, last = setup_.lastRecordTime;
    if (last == -1 || last < first) return;
    // The calendar counts seconds without time zone: a day is 86400 seconds from midnight.
    const std::int64_t days = (static_cast<std::int64_t>(last) - last % 86400 - (first - first % 86400)) / 86400 + 1;
    if (days < 1) return;

    KindTotals k[3];
    for (std::int32_t i = 0; i <= LastEntryIndex(); ++i) {
        ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
        if (!s || FilteredOut(*s) || s->recentVisit) continue;
        const int kind = s->spider ? 0 : s->IsRobotByBehaviour() ? 2 : 1;
        KindTotals& t = k[kind];
        if (!s->proxyOnlyVisitor) ++t.visits;
        t.hits += s->hitCount;
        t.kiloBytes += s->kiloBytes;
        t.pages += s->GetNetHitCount();
        if (s->IsReturningVisitor()) t.returning += 1;
        else if (!s->proxyOnlyVisitor) t.notReturning += 1;
    }
    // The AOL estimate scales the visits once, for every kind alike.
    const double scale = VisitScale();
    std::vector<std::vector<unsigned char>> rows;
    KindTotals sum;
    std::int64_t cellSums[4] = {0, 0, 0, 0}; // hits, pages, visits; kB apart
    double kbSum = 0.0;
    for (int row = 0; row < 4; ++row) {
        std::vector<unsigned char> r = table.NewRow(row + 1);
        const KindTotals* t = row < 3 ? &k[row] : &sum;
        bool labelled = false;
        for (const ResultTable::Column& c : table.columns) {
            unsigned char* cell = r.data() + c.offset;
            if (!labelled && c.type == FT_TEXT && c.code != 100) {
                std::memcpy(cell, kKindLabels[row], std::min<std::size_t>(std::strlen(kKindLabels[row]), c.width - 1));
                labelled = true;
                continue;
            }
            labelled = true;
            switch (c.code) {
            case 79: {
                const std::int64_t v = row < 3 ? t->hits / days : cellSums[0];
                if (row < 3) cellSums[0] += v;
                le::PutI32(cell, static_cast<std::int32_t>(v));
                break;
            }
            case 0: {
                const std::int64_t v = row < 3 ? t->pages / days : cellSums[1];
                if (row < 3) cellSums[1] += v;
                le::PutI32(cell, static_cast<std::int32_t>(v));
                break;
            }
            case 81: {
                const std::int64_t v = row < 3 ? static_cast<std::int64_t>(t->visits * scale / days) : cellSums[2];
                if (row < 3) cellSums[2] += v;
                le::PutI32(cell, static_cast<std::int32_t>(v));
                break;
            }
            case 78: {
                const double v = row < 3 ? t->kiloBytes / days : kbSum;
                if (row < 3) kbSum += v;
                le::PutF64(cell, v);
                break;
            }
            case 100:
                PutReturningCell(cell, t->returning, t->notReturning);
                break;
            default:
                break;
            }
        }
        if (row < 3) {
            sum.returning += t->returning;
            sum.notReturning += t->notReturning;
        }
        rows.push_back(std::move(r));
    }
    std::vector<const unsigned char*> ptrs;
    for (const auto& r : rows) ptrs.push_back(r.data());
    if (resultStore_.insertRecords(resultStorePath_, table.name, ptrs, table.recordSize) != 0)
        throw QuarnError("the rows of r_2 could not be written");
}

void GlobalReports::WriteUnclosedSessions(std::int32_t lastRecordTime, std::int32_t sessionTimeout) {
    if (lastRecordTime == -1) return;
    std::string text;
    char head[32];
    auto clean = [](const std::string& v) { return v.find_first_of("\t\r\n") == std::string::npos; };
    for (std::int32_t i = 0; i <= LastEntryIndex(); ++i) {
        ClickPathSession* s = entryTable_->GetEntryAt(i)->GetSession();
        if (!s) continue;
        const std::int32_t end = std::max(s->lastHitTime, s->latestTime);
        if (static_cast<std::uint32_t>(lastRecordTime - end) >= static_cast<std::uint32_t>(sessionTimeout)) continue;
        const std::string* identity = nullptr;
        int kind = 0;
        if (s->cookieRecorded && !s->identityCookie.empty() && s->identityCookie != "-") identity = &s->identityCookie;
        else if (s->HasIdentityText()) identity = &s->userName, kind = 1;
        else if (s->specialCookieRecorded && !s->specialCookie.empty()) identity = &s->specialCookie, kind = 2;
        else if (!s->proxyOnlyVisitor) identity = &s->clientAddress, kind = 3;
        // A text with a tab or a line break cannot be read back as one line: leave it out.
        if (!identity || identity->empty() || !clean(*identity) || !clean(s->clientAddress)) continue;
        std::snprintf(head, sizeof head, "%lu\t", static_cast<unsigned long>(static_cast<std::uint32_t>(end)));
        text += head;
        text += *identity;
        text += '\t';
        text += std::to_string(kind);
        text += '\t';
        text += s->clientAddress;
        text += '\n';
    }
    if (!WriteFileAtomically(setup_.projectFolder / kUnclosedSessionsName, text))
        throw QuarnError("\"unclosedSess\" could not be written in " + setup_.projectFolder.string());
}

bool ReadUnclosedSessions(const std::filesystem::path& file, std::unordered_map<std::string, std::int32_t>& ends) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto a = line.find('\t');
        if (a == std::string::npos) continue;
        const auto b = line.find('\t', a + 1);
        if (b == std::string::npos || b == a + 1) continue;
        char* stop = nullptr;
        const unsigned long end = std::strtoul(line.c_str(), &stop, 10);
        if (stop != line.c_str() + a) continue;
        const std::string identity = line.substr(a + 1, b - a - 1);
        auto& slot = ends[identity];
        slot = std::max(slot, static_cast<std::int32_t>(static_cast<std::uint32_t>(end)));
    }
    return true;
}

} // namespace quarn
