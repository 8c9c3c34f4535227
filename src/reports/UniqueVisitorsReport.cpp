// Report 38: the distinct visitors of the last 7 and 30 days before the scan's last record, read
// from the sessions of the click-path store (earlier runs included), and how often they came.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "platform/Bytes.h"
#include "reports/AheadTasks.h"
#include "reports/ClickPathRefs.h"
#include "reports/GlobalReports.h"
#include "reports/ResultTables.h"

namespace quarn {

namespace {

constexpr std::int32_t kWeek = 604800;
constexpr std::int32_t kMonth = 2592000;
constexpr const char* kTable = "r_38";

struct StoredSession {
    std::int32_t session, cookie, ip, firstDate;
    std::uint16_t flags;
};

struct Window {
    std::int32_t start = 0, end = 0;
    double covered = 0.0;
    std::int32_t unique = 0, visits = 0, firstDate = -1, once = 0, twice = 0, more = 0;
    std::vector<std::int32_t> frequent; // ascending, each once
};

// A visit told apart by its visitor key: by cookie, by stored IPv6 address number or by IPv4
// address. Sorted by key and session, each visitor's visits lie together.
struct Visit {
    std::int64_t key;
    std::int32_t session, firstDate;
    bool operator<(const Visit& o) const {
        return key != o.key           ? key < o.key
               : session != o.session ? session < o.session
                                      : firstDate < o.firstDate;
    }
};
struct SortedVisits {
    std::vector<Visit> byCookie, byIpv6, ipv4;
};

bool Counted(const StoredSession& s, std::int32_t start, std::int32_t end) {
    // The rest of a visit of an earlier run: that visit is counted by its first session.
    return s.firstDate >= start && s.firstDate <= end && !(s.flags & 1) && !(s.flags & kContinuedVisitFlag);
}

// Sorts a long list in parts taken in turn, then merges the parts pairwise: visits equal by the
// order are equal in every field, so the result is the one a single sort gives.
void SortInParts(std::vector<Visit>& list, int threads) {
    const std::size_t n = list.size();
    if (threads < 2 || n < 16384) {
        std::sort(list.begin(), list.end());
        return;
    }
    const auto workers = static_cast<std::size_t>(threads);
    std::vector<std::size_t> ends; // where each part ends
    for (std::size_t k = 1; k <= 4 * workers; ++k)
        ends.push_back(n * k / (4 * workers));
    const auto at = [&list](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
    RunPieces(ends.size(), workers,
              [&](std::size_t, std::size_t k) { std::sort(at(k == 0 ? 0 : ends[k - 1]), at(ends[k])); });
    while (ends.size() > 1) {
        std::vector<std::size_t> merged; // each pair's end, and the odd part out as it is
        for (std::size_t k = 1; k < ends.size(); k += 2)
            merged.push_back(ends[k]);
        if (ends.size() % 2 != 0) merged.push_back(ends.back());
        RunPieces(merged.size(), workers, [&](std::size_t, std::size_t k) {
            const std::size_t first = k == 0 ? 0 : ends[2 * k - 1];
            if (2 * k + 1 < ends.size()) std::inplace_merge(at(first), at(ends[2 * k]), at(ends[2 * k + 1]));
        });
        ends = std::move(merged);
    }
}

// The visits of the widest window, sorted once: a narrower window's visits are those of its
// dates, already in their order.
SortedVisits SortVisits(const std::vector<StoredSession>& sessions, std::int32_t start, std::int32_t end,
                        int threads) {
    SortedVisits v;
    for (const StoredSession& s : sessions) {
        if (!Counted(s, start, end)) continue;
        // One number per stored IPv6 address: the record number names the address.
        if (s.cookie != 0)
            v.byCookie.push_back({s.cookie, s.session, s.firstDate});
        else if (s.flags & 0x200)
            v.byIpv6.push_back({s.ip, s.session, s.firstDate});
        else
            v.ipv4.push_back({s.ip, s.session, s.firstDate});
    }
    for (auto* list : {&v.byCookie, &v.byIpv6, &v.ipv4})
        SortInParts(*list, threads);
    return v;
}

Window Compute(const std::vector<StoredSession>& sessions, const SortedVisits& sorted, std::int32_t t,
               std::int32_t length) {
    Window w;
    w.start = t - length;
    w.end = t;
    for (const StoredSession& s : sessions) {
        if (!Counted(s, w.start, w.end)) continue;
        if (w.firstDate == -1 || s.firstDate < w.firstDate) w.firstDate = s.firstDate;
        ++w.visits;
    }
    const auto classify = [&w](auto begin, auto end) {
        ++w.unique;
        const auto n = end - begin;
        if (n == 1) {
            ++w.once;
        } else if (n == 2) {
            ++w.twice;
        } else {
            ++w.more;
            for (auto i = begin; i != end; ++i)
                w.frequent.push_back(i->session);
        }
    };
    // Address 0 (no readable address) is one visitor only when no real address follows it.
    std::vector<Visit> visits;
    const auto visitors = [&](const std::vector<Visit>& all, bool ipv4Rule) {
        visits.clear();
        for (const Visit& v : all)
            if (v.firstDate >= w.start && v.firstDate <= w.end) visits.push_back(v);
        for (auto i = visits.begin(); i != visits.end();) {
            auto j = i;
            while (j != visits.end() && j->key == i->key)
                ++j;
            if (!ipv4Rule || i->key != 0 || j == visits.end()) classify(i, j);
            i = j;
        }
    };
    visitors(sorted.byCookie, false);
    visitors(sorted.byIpv6, false);
    visitors(sorted.ipv4, true);
    std::sort(w.frequent.begin(), w.frequent.end());
    w.frequent.erase(std::unique(w.frequent.begin(), w.frequent.end()), w.frequent.end());
    w.covered = (static_cast<double>(w.end) - w.firstDate) / length;
    return w;
}

std::string PeriodText(const Window& w, bool week) {
    char text[64];
    if (w.covered > 0.99 && w.covered < 1.01) return week ? "For the last 7 days" : "For the last 30 days";
    std::snprintf(text, sizeof text, week ? "For the last %1.1f days" : "For the last %2.1f days",
                  w.covered * (week ? 7 : 30));
    return text;
}

FieldList Fields() {
    return {PrimaryKeyField(),
            FieldDescriptor(FT_TEXT, 50, "F_VISITOR_PERIOD_NAME"),
            FieldDescriptor(FT_NUMERIC, 4, "F_NB_UNIQUE_VIS"),
            FieldDescriptor(FT_NUMERIC, 4, "F_NB_UNIQUE_VIS1"),
            FieldDescriptor(FT_NUMERIC, 4, "F_NB_UNIQUE_VIS2"),
            FieldDescriptor(FT_NUMERIC, 4, "F_NB_UNIQUE_VIS3")};
}

void FillRow(unsigned char* r, std::int32_t key, const std::string& text, const Window& w) {
    std::memset(r, 0, 70);
    le::PutI32(r, key);
    std::memcpy(r + 4, text.data(), std::min<std::size_t>(text.size(), 49));
    le::PutI32(r + 54, w.unique);
    le::PutI32(r + 58, w.once);
    le::PutI32(r + 62, w.twice);
    le::PutI32(r + 66, w.more);
}

} // namespace

// The two windows of a last record time, counted before the report's turn or at it.
struct UniqueVisitorWindows {
    std::int32_t lastRecordTime = -1;
    Window week, month;
};

namespace {

UniqueVisitorWindows CountWindows(DBInterface& cps, const StorePath& cpPath, std::int32_t t, int threads) {
    std::vector<StoredSession> sessions;
    if (t != -1 && StoreHasTable(cps, cpPath, kClickPathMasterTable)) {
        const StorePath index = DBInterface::indexFolderFor(cpPath) / "CLPATH_MASTER_x";
        std::error_code ec;
        std::filesystem::remove(index, ec);
        // The index on FIRST_DATE is kept for the readers of the store. The counts need the
        // sessions of the window in no particular order (the earliest first date is taken as the
        // smallest), so the table is read in page order rather than record by record through it.
        if (cps.createIndex(cpPath, kClickPathMasterTable, 8, true, false, index) == 0) {
            const std::int32_t from = t - kMonth;
            std::vector<StoredSession> read;
            const int status = cps.forEachRecord(cpPath, kClickPathMasterTable, [&](const unsigned char* p) {
                const std::int32_t firstDate = le::GetI32(p + 32);
                if (firstDate < from) return;
                read.push_back({le::GetI32(p + 4), le::GetI32(p + 12), le::GetI32(p + 20), firstDate,
                                le::GetU16(p + 38)});
            });
            if (status == 0) sessions = std::move(read);
        }
    }
    // Without a session of the last 30 days both rows show the full periods with no visitor.
    UniqueVisitorWindows w;
    w.lastRecordTime = t;
    w.week.covered = w.month.covered = 1.0;
    if (!sessions.empty()) {
        const SortedVisits sorted = SortVisits(sessions, t - kMonth, t, threads);
        // The two windows read the same visits and nothing else: the week is counted beside.
        std::future<Window> weekAside;
        try {
            if (threads >= 2)
                weekAside =
                    std::async(std::launch::async, [&] { return Compute(sessions, sorted, t, kWeek); });
        } catch (const std::system_error&) {
        }
        w.month = Compute(sessions, sorted, t, kMonth);
        w.week = weekAside.valid() ? weekAside.get() : Compute(sessions, sorted, t, kWeek);
    }
    return w;
}

} // namespace

void GlobalReports::PrepareUniqueVisitors(std::int32_t t) {
    uniqueVisitors_.reset();
    try {
        uniqueVisitors_ = std::make_shared<UniqueVisitorWindows>(
            CountWindows(ClickPathStore(), clickPathStorePath_, t, ReportThreadsFor(setup_.reportThreads)));
    } catch (...) { // counted again at the report's turn, which tells the failure
    }
}

void GlobalReports::GenerateUniqueVisitors(const GlobalReportsDefinition&, std::int32_t t) {
    Progress("Generating Report:Unique Visitors");
    const std::shared_ptr<UniqueVisitorWindows> ahead = std::exchange(uniqueVisitors_, {});
    const UniqueVisitorWindows windows =
        ahead && ahead->lastRecordTime == t
            ? *ahead
            : CountWindows(ClickPathStore(), clickPathStorePath_, t, ReportThreadsFor(setup_.reportThreads));
    const Window& week = windows.week;
    const Window& month = windows.month;
    const std::string weekText = PeriodText(week, true), monthText = PeriodText(month, false);

    unsigned char rows[2][70];
    FillRow(rows[0], 1, "Week:" + weekText, week);
    FillRow(rows[1], 2, "Month:" + monthText, month);
    DBResultSet existing(Fields());
    if (StoreHasTable(resultStore_, resultStorePath_, kTable) &&
        resultStore_.select(resultStorePath_, kTable, 70, existing) >= 0 && existing.getCount() > 0) {
        // An existing table gets the same complete rows as a new one.
        int n = 0;
        for (bool ok = existing.moveFirst(); ok && n < 2; ok = existing.moveNext(), ++n) {
            unsigned char* p = existing.getCurrentRecord();
            const std::int32_t key = le::GetI32(p);
            std::memcpy(p, rows[n], 70);
            le::PutI32(p, key);
        }
        resultStore_.updateRecords(resultStorePath_, kTable, existing);
    } else {
        if (StoreHasTable(resultStore_, resultStorePath_, kTable)) {
            resultStore_.selectDatabase(resultStorePath_);
            resultStore_.dropTable(kTable);
        }
        if (resultStore_.createTable(resultStorePath_, kTable, Fields()) != 0)
            throw QuarnError("r_38 cannot be created");
        std::vector<const unsigned char*> ptrs{rows[0], rows[1]};
        resultStore_.insertRecords(resultStorePath_, kTable, ptrs, 70);
        resultStore_.createIndex(resultStorePath_, kTable, 2, true, false);
    }

    RefRows refs;
    refs[1] = week.frequent;
    refs[2] = month.frequent;
    {
        ClickPathRefBlock block(RefsFile(), 38);
        block.AddRow(1, refs[1]);
        block.AddRow(2, refs[2]);
        block.Close();
    }
    std::error_code ec;
    if (!setup_.cumulativeRefs.empty() && std::filesystem::exists(setup_.cumulativeRefs, ec))
        ReplaceRefBlock(setup_.cumulativeRefs, 38, refs);
}

} // namespace quarn
