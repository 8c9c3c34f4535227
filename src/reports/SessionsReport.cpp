#include "reports/SessionsReport.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <span>
#include <string_view>

#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"
#include "util/ClientAddress.h"
#include "util/FileTypeClassifier.h"

namespace quarn {

namespace {

constexpr std::int32_t kNoAolSessionYet = 2000000000;

// A row is kept for every session until the report is made, so it holds only numbers: its
// texts are read from the session's view (which outlives the report) when they are needed.
struct SessionRow {
    std::int32_t firstHitTime = 0;
    std::uint32_t session = 0; // index in the views
    std::int32_t pages = 0, files = 0, hits = 0;
    std::int32_t sessionNumber = -1; // the AOL row stands for no single session
    double kiloBytes = 0.0;
    std::uint8_t identityKind = 3;
    std::uint8_t visitorKind = 0;
    std::uint8_t returning = 0; // in kReturningTexts
    bool continues = false;     // the rest of a visit begun in the project's previous run
};

constexpr std::string_view kReturningTexts[] = {"Yes", "No", "?"};

// The texts of a row beside its numbers.
struct RowTexts {
    std::string_view identity;
    std::string_view address;
    std::string_view returning;
};

// The cookie, else the user name, else the special cookie, else the address; with its kind.
std::string_view IdentityOf(const ReportSession& s, std::uint8_t& kind) {
    kind = s.IdentityKind();
    return s.Identity();
}

RowTexts TextsOf(const SessionRow& r, std::span<const ReportSession> sessions) {
    const ReportSession& s = sessions[r.session];
    std::uint8_t kind = 0;
    return {IdentityOf(s, kind), s.ClientAddress(), kReturningTexts[r.returning]};
}

// -1, 0, 1 by the sort column; texts by unsigned bytes.
int CompareBy(int column, const SessionRow& a, const SessionRow& b, std::span<const ReportSession> sessions) {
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
        return 0; // host names are looked up on demand: every row's is empty here
    case 3:
        return text(TextsOf(a, sessions).identity, TextsOf(b, sessions).identity);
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
        return text(kReturningTexts[a.returning], kReturningTexts[b.returning]);
    default:
        return 0;
    }
}

bool HasCookieName(std::string_view name) { return !name.empty() && name != "NULL" && name != "-"; }

void FillRow(const ResultTable& table, std::vector<unsigned char>& record, const SessionRow& r,
             const RowTexts& texts) {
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
            PutTextCell(cell, std::min(c.width, 35), texts.identity);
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
            PutTextCell(cell, std::min(c.width, 5), texts.returning);
            break;
        case fieldcode::kClickPath:
            le::PutI32(cell, r.sessionNumber);
            break;
        case fieldcode::kHiddenLong:
            if (firstHidden) {
                bool ok = false;
                std::string ipv6;
                le::PutI32(cell, static_cast<std::int32_t>(ParseIpAddress(texts.address, ok, ipv6)));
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
    if (filed) rows.reserve(in.sessions.size());
    SessionRow aol;
    aol.firstHitTime = kNoAolSessionYet;
    RowTexts aolTexts;
    bool aolMet = false;
    std::int64_t counted = 0;
    const std::uint8_t notReturning = HasCookieName(cookieName) ? 1 : 2;
    std::vector<std::int32_t> files; // the session's file ids, counted once each
    for (std::size_t k = 0; k < in.sessions.size(); ++k) {
        const ReportSession& s = in.sessions[k];
        if (s.filteredOut || ExcludedByDefinition(s, d)) continue;
        std::int32_t hits = 0;
        double kiloBytes = 0.0;
        files.clear();
        for (const SessionHitRecord& h : s.hits) {
            ++hits;
            kiloBytes += h.kiloBytes;
            if (h.kind == static_cast<std::uint8_t>(HitKind::File)) files.push_back(h.pageId);
        }
        std::sort(files.begin(), files.end());
        const auto fileCount =
            static_cast<std::int32_t>(std::unique(files.begin(), files.end()) - files.begin());
        if (s.aol) {
            aolMet = true;
            aol.firstHitTime = std::min(aol.firstHitTime, s.firstHitTime);
            aolTexts.address = s.ClientAddress();
            aol.pages += s.netPages;
            aol.files += fileCount;
            aol.hits += hits;
            aol.kiloBytes += kiloBytes;
            continue;
        }
        ++counted;
        if (!filed) continue;
        SessionRow& r = rows.emplace_back();
        r.firstHitTime = s.firstHitTime;
        r.session = static_cast<std::uint32_t>(k);
        IdentityOf(s, r.identityKind);
        r.visitorKind = s.spider ? 1 : s.robot ? 2 : 0;
        r.pages = s.netPages;
        r.files = fileCount;
        r.hits = hits;
        r.kiloBytes = kiloBytes;
        r.sessionNumber = in.SessionNumber(s.entryIndex);
        r.returning = s.returning ? 0 : notReturning;
        r.continues = s.continues;
    }

    std::int32_t localEstimate = 0;
    std::int32_t& estimate = in.aolEstimate ? *in.aolEstimate : localEstimate;
    if (in.aolRatio > 0 && estimate == 0)
        estimate = static_cast<std::int32_t>(static_cast<double>(counted) * in.aolRatio);
    if (rows.empty()) return out;

    // Largest first; among equal keys the session met last comes first.
    std::vector<std::uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = CompareBy(sortColumn, rows[a], rows[b], in.sessions);
        return c != 0 ? c > 0 : a > b;
    });
    const std::int32_t limit = d.max_number_displayed;
    std::int32_t number = 0;
    // A row per session: packed they take a part of their width (the text cells are mostly
    // empty) and need no block of their own each, while the sessions' rows are still held.
    out.packedRows = PackedRecords(table.recordSize);
    std::vector<unsigned char> record;
    for (const std::uint32_t i : order) {
        table.ResetRow(++number, record);
        FillRow(table, record, rows[i], TextsOf(rows[i], in.sessions));
        out.packedRows.Add(record.data());
        // The cumulative merge adds such a row to the row of the visit it goes on with.
        if (rows[i].continues) out.sums[number] = {1.0};
        if (limit != -1 && number == limit - 1) break;
    }
    if (estimate != 0 && aolMet) {
        char text[64];
        std::snprintf(text, sizeof text, "%ld estimated AOL America visitors", static_cast<long>(estimate));
        aolTexts.identity = text;
        table.ResetRow(++number, record);
        FillRow(table, record, aol, aolTexts);
        out.packedRows.Add(record.data());
    }
    return out;
}

} // namespace quarn
