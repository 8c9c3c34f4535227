#include "reports/SessionsReport.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"

namespace quarn {

namespace {

constexpr std::int32_t kNoAolSessionYet = 2000000000;

// Its texts are views of the session's own (or of the AOL row's text while it is filled): a row
// is kept for every session until the report is made, so it holds no copy.
struct SessionRow {
    std::int32_t firstHitTime = 0;
    std::string_view hostName;
    std::string_view identity;
    std::string_view address;
    std::uint8_t identityKind = 3;
    std::uint8_t visitorKind = 0;
    std::int32_t pages = 0, files = 0, hits = 0;
    double kiloBytes = 0.0;
    std::int32_t sessionNumber = -1; // the AOL row stands for no single session
    std::string_view returning;
    bool continues = false; // the rest of a visit begun in the project's previous run
};

// -1, 0, 1 by the sort column; texts by unsigned bytes.
int CompareBy(int column, const SessionRow& a, const SessionRow& b) {
    auto cmp = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
    auto text = [](std::string_view x, std::string_view y) {
        const int c = std::char_traits<char>::compare(x.data(), y.data(), std::min(x.size(), y.size()));
        // char_traits<char>::compare compares as unsigned char.
        return c != 0 ? (c < 0 ? -1 : 1) : (x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0);
    };
    switch (column) {
    case 1:
        return cmp(a.firstHitTime, b.firstHitTime);
    case 2:
        return text(a.hostName, b.hostName);
    case 3:
        return text(a.identity, b.identity);
    case 4:
        return cmp(a.identityKind, b.identityKind);
    case 5:
        return cmp(a.visitorKind, b.visitorKind);
    case 6:
        return cmp(a.pages, b.pages);
    case 7:
        return cmp(a.files, b.files);
    case 8:
        return cmp(a.hits, b.hits);
    case 9:
        return cmp(a.kiloBytes, b.kiloBytes);
    case 10:
        return text(a.returning, b.returning);
    default:
        return 0;
    }
}

bool HasCookieName(std::string_view name) { return !name.empty() && name != "NULL" && name != "-"; }

void FillRow(const ResultTable& table, std::vector<unsigned char>& record, const SessionRow& r) {
    bool firstHidden = true;
    for (const ResultTable::Column& c : table.columns) {
        unsigned char* cell = record.data() + c.offset;
        switch (c.code) {
        case fieldcode::kDateTime:
            le::PutI32(cell, r.firstHitTime);
            break;
        case fieldcode::kDns:
            break; // host names are looked up on demand, never here
        case fieldcode::kUserId:
            PutTextCell(cell, std::min(c.width, 35), r.identity);
            break;
        case fieldcode::kUserIdType:
            cell[0] = r.identityKind;
            break;
        case fieldcode::kVisitorTypeCode:
            cell[0] = r.visitorKind;
            break;
        case fieldcode::kPagesAccessed:
            le::PutI32(cell, r.pages);
            break;
        case fieldcode::kNbFiles:
            le::PutI32(cell, r.files);
            break;
        case fieldcode::kHits:
            le::PutI32(cell, r.hits);
            break;
        case fieldcode::kKiloBytes:
            le::PutF64(cell, r.kiloBytes);
            break;
        case fieldcode::kYesNo:
            PutTextCell(cell, std::min(c.width, 5), r.returning);
            break;
        case fieldcode::kClickPath:
            le::PutI32(cell, r.sessionNumber);
            break;
        case fieldcode::kHiddenLong:
            if (firstHidden) {
                bool ok = false;
                std::string ipv6;
                le::PutI32(cell, static_cast<std::int32_t>(ParseIpAddress(r.address, ok, ipv6)));
                firstHidden = false;
            } else {
                le::PutI32(cell, r.sessionNumber);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

int SessionListSortCode(int sortColumn) {
    static constexpr int kCodes[] = {
        fieldcode::kDateTime,        fieldcode::kDns,           fieldcode::kUserId,  fieldcode::kUserIdType,
        fieldcode::kVisitorTypeCode, fieldcode::kPagesAccessed, fieldcode::kNbFiles, fieldcode::kHits,
        fieldcode::kKiloBytes,       fieldcode::kYesNo};
    return sortColumn >= 1 && sortColumn <= 10 ? kCodes[sortColumn - 1] : -1;
}

ReportOutput BuildSessionsReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                 const ReportRunInputs& in, std::string_view cookieName) {
    ReportOutput out;
    const int sortColumn = d.defSortCol;
    const bool filed = sortColumn >= 1 && sortColumn <= 10;
    std::vector<SessionRow> rows;
    SessionRow aol;
    aol.firstHitTime = kNoAolSessionYet;
    bool aolMet = false;
    std::int64_t counted = 0;
    for (const ReportSession& s : in.sessions) {
        if (s.filteredOut || ExcludedByDefinition(s, d)) continue;
        std::int32_t hits = 0;
        double kiloBytes = 0.0;
        std::set<std::int32_t> files;
        for (const SessionHitRecord& h : s.hits) {
            ++hits;
            kiloBytes += h.kiloBytes;
            if (h.kind == static_cast<std::uint8_t>(HitKind::File)) files.insert(h.pageId);
        }
        if (s.aol) {
            aolMet = true;
            aol.firstHitTime = std::min(aol.firstHitTime, s.firstHitTime);
            aol.address = s.clientAddress;
            aol.pages += s.netPages;
            aol.files += static_cast<std::int32_t>(files.size());
            aol.hits += hits;
            aol.kiloBytes += kiloBytes;
            continue;
        }
        ++counted;
        if (!filed) continue;
        SessionRow r;
        r.firstHitTime = s.firstHitTime;
        if (!s.cookie.empty())
            r.identity = s.cookie, r.identityKind = 0;
        else if (!s.userName.empty() && s.userName != "-")
            r.identity = s.userName, r.identityKind = 1;
        else if (!s.specialCookie.empty())
            r.identity = s.specialCookie, r.identityKind = 2;
        else
            r.identity = s.clientAddress, r.identityKind = 3;
        r.address = s.clientAddress;
        r.visitorKind = s.spider ? 1 : s.robot ? 2 : 0;
        r.pages = s.netPages;
        r.files = static_cast<std::int32_t>(files.size());
        r.hits = hits;
        r.kiloBytes = kiloBytes;
        r.sessionNumber = in.SessionNumber(s.entryIndex);
        r.returning = s.returning ? "Yes" : HasCookieName(cookieName) ? "No" : "?";
        r.continues = s.continues;
        rows.push_back(std::move(r));
    }

    std::int32_t localEstimate = 0;
    std::int32_t& estimate = in.aolEstimate ? *in.aolEstimate : localEstimate;
    if (in.aolRatio > 0 && estimate == 0)
        estimate = static_cast<std::int32_t>(static_cast<double>(counted) * in.aolRatio);
    if (rows.empty()) return out;

    // Largest first; among equal keys the session met last comes first.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int c = CompareBy(sortColumn, rows[a], rows[b]);
        return c != 0 ? c > 0 : a > b;
    });
    const std::int32_t limit = d.max_number_displayed;
    std::int32_t number = 0;
    // A row per session: packed they take a part of their width (the text cells are mostly
    // empty) and need no block of their own each, while the sessions' rows are still held.
    out.packedRows = PackedRecords(table.recordSize);
    std::vector<unsigned char> record;
    for (std::size_t i : order) {
        table.ResetRow(++number, record);
        FillRow(table, record, rows[i]);
        out.packedRows.Add(record.data());
        // The cumulative merge adds such a row to the row of the visit it goes on with.
        if (rows[i].continues) out.sums[number] = {1.0};
        if (limit != -1 && number == limit - 1) break;
    }
    if (estimate != 0 && aolMet) {
        char text[64];
        std::snprintf(text, sizeof text, "%ld estimated AOL America visitors", static_cast<long>(estimate));
        aol.identity = text;
        table.ResetRow(++number, record);
        FillRow(table, record, aol);
        out.packedRows.Add(record.data());
    }
    return out;
}

} // namespace quarn
