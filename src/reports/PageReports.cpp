#include "reports/PageReports.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>

#include "config/GlobalReportsDefinition.h"
#include "goals/Action.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "platform/SystemMemory.h"
#include "reports/AheadTasks.h"
#include "reports/PageHistory.h"
#include "reports/RowSlots.h"
#include "scan/ClickPathSession.h"
#include "scan/DeferredRelease.h"
#include "scan/ScanTables.h"
#include "store/DurationElement.h"
#include "store/ReportFieldCode.h"

namespace quarn {

namespace {

constexpr std::int32_t kComeBackGoalType = 17;

bool Selected(const ItemReportSession& s, const GlobalReportsDefinition& d) {
    return s.common && !s.common->filteredOut && !ExcludedByDefinition(*s.common, d);
}

// The goal clones of the scan's first entry: they carry each goal's type.
const EntryPage* FirstEntry(const ItemReportInputs& in) {
    return in.sessions.empty() || !in.sessions.front().common ? nullptr : in.sessions.front().common->entry;
}

// Denominator of each goal column: for each goal of the first entry with the column's id,
// newVisitors for a come-back goal, else visits; set only when above 0 when onlyPositive.
void SetGoalDenominators(ActionResult& goals, const ResultTable& table, const EntryPage* first,
                         std::int32_t visits, std::int32_t newVisitors, bool onlyPositive) {
    if (!first) return;
    for (std::size_t k = 0; k < table.goalIds.size(); ++k) {
        for (const auto& clone : first->GoalClones()) {
            if (!clone || clone->Id() != table.goalIds[k]) continue;
            const std::int32_t n = clone->Type() == kComeBackGoalType ? newVisitors : visits;
            if (!onlyPositive || n > 0) goals.SetDenominator(static_cast<int>(k), n);
        }
    }
}

// "%3.2f" left-padded to six characters (the first six of a longer text), byte 6 zero.
void PutShareText(unsigned char* cell, const char* text) {
    const std::size_t n = std::strlen(text);
    if (n >= 6) {
        std::memcpy(cell, text, 6);
    } else {
        std::memset(cell, ' ', 6 - n);
        std::memcpy(cell + (6 - n), text, n);
    }
    cell[6] = 0;
}

void PutAverageMinutesCell(unsigned char* cell, const std::string& avgText, long count) {
    const double minutes = std::strtod(avgText.c_str(), nullptr);
    char text[64];
    if (minutes < 0.01)
        std::snprintf(text, sizeof text, "%5s", "-");
    else
        std::snprintf(text, sizeof text, "%5.2f", minutes);
    std::memcpy(cell, text, std::min<std::size_t>(std::strlen(text), 5));
    cell[5] = 0;
    le::PutI32(cell + 6, static_cast<std::int32_t>(count));
}

void PutExitCell(unsigned char* cell, std::int32_t exits, std::int32_t visits) {
    char text[64];
    if (visits == 0)
        std::snprintf(text, sizeof text, "   ?  ");
    else
        std::snprintf(text, sizeof text, "%3.2f", exits * 100.0 / visits);
    PutShareText(cell, text);
    le::PutI32(cell + 11, visits);
}

// The goal cell of reports 6 and 7: the rate, "   ?  " while it is undefined.
void PutRateGoalCell(unsigned char* cell, const ActionResult* goals, int k) {
    const double rate = goals ? goals->GetRate(k) : -1.0;
    PutGoalCell(cell, rate, rate == -1.0, goals ? goals->GetDenominator(k) : 0);
}

struct ReturningTally {
    std::int32_t returning = 0;
    std::int32_t fresh = 0;
};

// Sums of the totalled columns, in column order.
class Totals {
  public:
    void Add(const ResultTable::Column& c, std::int64_t v) { Slot(c, false).integer += v; }
    void Add(const ResultTable::Column& c, double v) { Slot(c, true).real += v; }
    std::vector<TableTotal> Take() { return std::move(totals_); }
    // Adds the integer sums of another's slots (of integer fields) to the slots of their fields.
    bool Empty() const { return totals_.empty(); }
    bool Has(const ResultTable::Column& c) const {
        for (const TableTotal& t : totals_)
            if (t.field == c.field) return true;
        return false;
    }
    void AddIntegers(const Totals& other) {
        for (const TableTotal& t : other.totals_)
            for (TableTotal& mine : totals_)
                if (mine.field == t.field && !t.isDouble) mine.integer += t.integer;
    }

  private:
    TableTotal& Slot(const ResultTable::Column& c, bool isDouble) {
        for (TableTotal& t : totals_)
            if (t.field == c.field) return t;
        TableTotal& t = totals_.emplace_back();
        t.field = c.field;
        t.isDouble = isDouble;
        return t;
    }
    std::vector<TableTotal> totals_;
};

} // namespace

std::vector<char> AolMarks(const ReportRunInputs& run) {
    std::vector<char> marks;
    for (const ReportSession& v : run.sessions) {
        if (v.entryIndex < 0) continue;
        if (static_cast<std::size_t>(v.entryIndex) >= marks.size()) marks.resize(v.entryIndex + 1, 0);
        marks[v.entryIndex] = v.aol ? 1 : 0;
    }
    return marks;
}

std::vector<std::int32_t> References(const std::vector<std::int32_t>& sessions, const ReportRunInputs& run,
                                     const std::vector<char>& aol) {
    std::vector<std::int32_t> refs;
    refs.reserve(sessions.size());
    for (std::int32_t i : sessions) {
        const bool proxy = i >= 0 && static_cast<std::size_t>(i) < aol.size() && aol[i];
        refs.push_back(proxy ? -1 : run.SessionNumber(i));
    }
    return refs;
}

void PutCountedGoalCell(unsigned char* cell, const ActionResult* goals, int k) {
    const double rate = goals ? goals->GetRate(k) : -1.0;
    if (rate == -1.0) {
        const bool converted = goals && goals->GetConversions(k) > 0;
        PutGoalCell(cell, 0.0, converted, 0);
    } else {
        PutGoalCell(cell, rate, false, 0);
    }
    le::PutI32(cell + 21, goals ? goals->GetDenominator(k) : 0);
}

bool HasCumulativeGoalColumn(const ResultTable& table) {
    for (const ResultTable::Column& c : table.columns)
        if (IsCumulativeGoalFieldCode(c.code)) return true;
    return false;
}

std::vector<ItemReportSession> ItemViewsOfEntries(EntryPage* root, std::span<const ReportSession> views) {
    std::vector<ItemReportSession> out;
    out.reserve(views.size());
    for (std::size_t k = 0; k < views.size(); ++k) {
        ItemReportSession& v = out.emplace_back();
        v.common = &views[k];
        EntryPage* entry = root ? root->GetEntryAt(views[k].entryIndex) : nullptr;
        ClickPathSession* s = entry ? entry->GetSession() : nullptr;
        if (!s) continue;
        v.pages = s->PageHits();
        v.searches = s->InternalSearchPhrases();
        v.resources = &s->ResourcesByExternalReferrer();
    }
    return out;
}

// ---- report 6 ---------------------------------------------------------------------------

namespace {

// The inbound history is counted in ranges of pages side by side from this many page views on
// per range: below it a thread costs more than it saves.
constexpr std::size_t kInboundViewsPerRange = 64 << 10;

PageDayKey InboundKey(const SessionPageHit& hit) {
    std::int32_t key = hit.referrerId;
    if (hit.referrerClass == kExternalReferrer)
        key = static_cast<std::int32_t>(static_cast<std::uint32_t>(key) | kOutsideReferrerKeyBit);
    return {hit.pageId, hit.day, key};
}

} // namespace

void CountPagesInbound(const GlobalReportsDefinition& d, const ItemReportInputs& in, PageHistory& inbound,
                       int threads) {
    const auto selected = [&](const ItemReportSession& s) { return Selected(s, d) && !s.pages.empty(); };
    std::size_t views = 0;
    std::int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const ItemReportSession& s : in.sessions) {
        if (!selected(s)) continue;
        views += s.pages.size();
        for (const SessionPageHit& hit : s.pages) {
            lo = std::min(lo, hit.pageId);
            hi = std::max(hi, hit.pageId);
        }
    }
    const std::size_t ranges =
        threads > 1
            ? std::min<std::size_t>({static_cast<std::size_t>(threads), views / kInboundViewsPerRange, 255})
            : 1;
    const std::uint64_t span = views ? static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1 : 0;
    if (ranges < 2 || span > views + 65536) { // few views, or page numbers too far apart to range
        std::vector<PageDayKey> counts;
        counts.reserve(views);
        for (const ItemReportSession& s : in.sessions)
            if (selected(s))
                for (const SessionPageHit& hit : s.pages)
                    counts.push_back(InboundKey(hit));
        AddPageDayKeys(counts, inbound);
        return;
    }
    // Ranges of pages with about as many views each; every view goes to its range's part of one
    // list, so that each range is sorted and counted on its own.
    const auto at = [lo](std::int32_t page) { return static_cast<std::size_t>(page - lo); };
    std::vector<std::size_t> perPage(static_cast<std::size_t>(span), 0);
    for (const ItemReportSession& s : in.sessions)
        if (selected(s))
            for (const SessionPageHit& hit : s.pages)
                ++perPage[at(hit.pageId)];
    const std::vector<std::size_t> pageEnds = StretchEnds(perPage, static_cast<int>(ranges));
    std::vector<std::uint8_t> rangeOf(perPage.size());
    std::vector<std::size_t> next(pageEnds.size() + 1, 0); // where each range's next view goes
    for (std::size_t r = 0, page = 0; r < pageEnds.size(); ++r) {
        for (; page < pageEnds[r]; ++page) {
            rangeOf[page] = static_cast<std::uint8_t>(r);
            next[r + 1] += perPage[page];
        }
        next[r + 1] += next[r];
    }
    std::vector<std::size_t> ends(next.begin() + 1, next.end());
    std::vector<PageDayKey> counts(views);
    for (const ItemReportSession& s : in.sessions)
        if (selected(s))
            for (const SessionPageHit& hit : s.pages)
                counts[next[rangeOf[at(hit.pageId)]]++] = InboundKey(hit);
    inbound.AddRanges(counts, ends);
}

// Report 6's counts per page, in the order the pages were first met.
struct PagesTally {
    struct Page {
        std::int32_t hits = 0, exits = 0, visits = 0;
        std::int32_t lastSession = -1; // the session that last requested the page
        RowSessions sessions, newSessions;
        ReturningTally returning;
        std::optional<ActionResult> goals;
    };
    IdSlots slots;
    std::vector<Page> pages;

    Page& Of(std::int32_t id) {
        const IdSlots::Found f = slots.Find(id);
        if (f.fresh) pages.emplace_back();
        return pages[static_cast<std::size_t>(f.slot)];
    }
};

std::shared_ptr<PagesTally> TallyPages(const ResultTable& table, const GlobalReportsDefinition& d,
                                       const ItemReportInputs& in) {
    auto tally = std::make_shared<PagesTally>();
    const bool goalReport = !table.goalIds.empty();
    const bool cumulative = HasCumulativeGoalColumn(table);
    bool returningTally = false;
    for (const ResultTable::Column& c : table.columns)
        returningTally |= c.code == fieldcode::kReturningVisitor;
    std::int32_t session = 0;
    for (const ItemReportSession& s : in.sessions) {
        ++session;
        if (!Selected(s, d)) continue;
        const ReportSession& v = *s.common;
        const std::int32_t n = v.netPages;
        std::int32_t p = 0;
        for (const SessionPageHit& hit : s.pages) {
            ++p;
            PagesTally::Page& t = tally->Of(hit.pageId);
            const bool first = t.lastSession != session;
            t.lastSession = session;
            t.sessions.Add(v.entryIndex);
            if (cumulative && !v.returning) t.newSessions.Add(v.entryIndex);
            if (returningTally && first) ++(v.returning ? t.returning.returning : t.returning.fresh);
            ++t.hits;
            if (p == n) ++t.exits;
            if (first) ++t.visits;
            if (goalReport && first) {
                if (!t.goals) t.goals.emplace(NewGoalCounts(table, *in.run));
                CountSessionGoals(*t.goals, v, table.goalIds);
            }
        }
    }
    return tally;
}

ReportOutput BuildPagesReport(const ResultTable& table, const GlobalReportsDefinition& d,
                              const ItemReportInputs& in, const PageDurations& durations,
                              PageHistory* inbound, std::shared_ptr<PagesTally> tallied) {
    const bool goalReport = !table.goalIds.empty();

    // The inbound history is counted beside the rows when the run allows a thread for it.
    std::future<void> inboundDone;
    if (inbound && in.parallel) {
        try {
            inboundDone =
                std::async(std::launch::async, [&in, &d, inbound] { CountPagesInbound(d, in, *inbound); });
        } catch (const std::system_error&) {
        }
    }
    if (inbound && !inboundDone.valid()) CountPagesInbound(d, in, *inbound);

    const std::shared_ptr<PagesTally> tally = tallied ? std::move(tallied) : TallyPages(table, d, in);
    std::vector<PagesTally::Page>& pages = tally->pages;
    const auto pageOf = [&tally](std::int32_t id) -> PagesTally::Page& { return tally->Of(id); };
    IdSlots& slots = tally->slots;
    // Pages timed by the duration pass but requested by no included session still get a row.
    for (const auto& [id, element] : durations)
        pageOf(id);

    const EntryPage* first = FirstEntry(in);
    std::vector<std::pair<std::int32_t, PagesTally::Page*>> order;
    order.reserve(pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k) {
        PagesTally::Page& t = pages[k];
        if (goalReport && t.goals)
            SetGoalDenominators(*t.goals, table, first, static_cast<std::int32_t>(t.sessions.size()),
                                static_cast<std::int32_t>(t.newSessions.size()), true);
        order.emplace_back(slots.IdOf(static_cast<std::int32_t>(k)), &t);
    }
    // Hits, then ids, both descending: a total order.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second->hits != b.second->hits ? a.second->hits > b.second->hits : a.first > b.first;
    });

    ReportOutput out;
    const std::vector<char> aol = AolMarks(*in.run);
    out.hasReferenceBlock = true;
    out.writeTotals = true;
    // The rows of the pages the table has texts for, numbered in order. A report of many rows has
    // them made apart from one another on the report threads and then put in place in order.
    struct Kept {
        const PagesTally::Page* page;
        std::int32_t id;
        std::string_view text;
    };
    struct Made {
        std::vector<unsigned char> row;
        std::vector<std::int32_t> references;
        std::vector<double> sums;
    };
    const ResultTable::Column* firstColumn = table.columns.empty() ? nullptr : &table.columns.front();
    const auto makeRow = [&](const Kept& p, std::int32_t row, Made& m) {
        const PagesTally::Page* t = p.page;
        m.references = References(t->sessions.Entries(), *in.run, aol);
        m.row = table.NewRow(row);
        std::vector<unsigned char>& r = m.row;
        if (firstColumn) PutTextCell(r.data() + firstColumn->offset, firstColumn->width, p.text);
        DurationElement timing;
        if (const PageDuration* stays = durations.Find(p.id)) {
            timing.totalSeconds = stays->totalSeconds;
            timing.flaggedSeconds = stays->flaggedSeconds;
            timing.count = stays->count;
            timing.flaggedCount = stays->flaggedCount;
        }
        int goal = 0;
        for (std::size_t k = 1; k < table.columns.size(); ++k) {
            const ResultTable::Column& c = table.columns[k];
            unsigned char* cell = r.data() + c.offset;
            if (c.code == fieldcode::kPagesAccessed) {
                le::PutI32(cell, t->hits);
            } else if (c.code == fieldcode::kVisits) {
                le::PutI32(cell, static_cast<std::int32_t>(t->sessions.size()));
            } else if (c.code == fieldcode::kAvgTimePerVisit) {
                PutAverageMinutesCell(cell, timing.GetAvgMinutesText2(), timing.count);
            } else if (c.code == fieldcode::kAvgTimeReferred) {
                PutAverageMinutesCell(cell, timing.GetAvgMinutesText(), timing.flaggedCount);
            } else if (c.code == fieldcode::kPercentExitPage) {
                PutExitCell(cell, t->exits, t->visits);
            } else if (c.code == fieldcode::kReturningVisitor) {
                PutReturningCell(cell, t->returning.returning, t->returning.returning + t->returning.fresh);
            } else if (IsGoalFieldCode(c.code)) {
                PutRateGoalCell(cell, t->goals ? &*t->goals : nullptr, goal++);
            }
        }
        // The counts behind the average times and the exit share, for the merge of a
        // cumulative project.
        m.sums = {static_cast<double>(timing.totalSeconds),
                  static_cast<double>(timing.count),
                  static_cast<double>(timing.flaggedSeconds),
                  static_cast<double>(timing.flaggedCount),
                  static_cast<double>(t->exits),
                  static_cast<double>(t->visits)};
    };
    Totals totals;
    const auto place = [&](const Kept& p, std::int32_t row, Made&& m) {
        for (std::size_t c = 1; c < table.columns.size(); ++c) {
            const ResultTable::Column& column = table.columns[c];
            if (column.code == fieldcode::kPagesAccessed)
                totals.Add(column, static_cast<std::int64_t>(p.page->hits));
            else if (column.code == fieldcode::kVisits)
                totals.Add(column, static_cast<std::int64_t>(p.page->sessions.size()));
        }
        out.references.emplace_hint(out.references.end(), row, std::move(m.references));
        out.sums.emplace_hint(out.sums.end(), row, std::move(m.sums));
        out.rows.push_back(std::move(m.row));
    };
    const auto textOf = [&in](std::int32_t id) {
        return in.pageText ? in.pageText(id) : std::optional<std::string_view>();
    };
    constexpr std::size_t kRowsApart = 4096;
    if (in.parallel && in.threads > 1 && order.size() >= kRowsApart) {
        std::vector<Kept> kept;
        kept.reserve(order.size());
        for (const auto& [id, t] : order)
            if (const auto text = textOf(id)) kept.push_back({t, id, *text});
        std::vector<Made> made(kept.size());
        RunStretches(StretchEnds(std::vector<std::size_t>(kept.size(), 1), in.threads),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t j = begin; j < end; ++j)
                             makeRow(kept[j], static_cast<std::int32_t>(j + 1), made[j]);
                     });
        out.rows.reserve(kept.size());
        for (std::size_t j = 0; j < kept.size(); ++j)
            place(kept[j], static_cast<std::int32_t>(j + 1), std::move(made[j]));
    } else {
        std::int32_t row = 1;
        for (const auto& [id, t] : order) {
            const auto text = textOf(id);
            if (!text) continue;
            const Kept k{t, id, *text};
            Made m;
            makeRow(k, row, m);
            place(k, row++, std::move(m));
        }
    }
    out.totals = totals.Take();
    if (inboundDone.valid()) inboundDone.get();
    return out;
}

void DerivePagesCells(const ResultTable& table, std::vector<unsigned char>& row,
                      const std::vector<double>& counts, std::int64_t /*days*/) {
    if (counts.size() < 6) return;
    const auto whole = [](double v) { return static_cast<long>(std::llround(v)); };
    DurationElement timing;
    timing.totalSeconds = whole(counts[0]);
    timing.count = whole(counts[1]);
    timing.flaggedSeconds = whole(counts[2]);
    timing.flaggedCount = whole(counts[3]);
    for (const ResultTable::Column& c : table.columns) {
        unsigned char* cell = row.data() + c.offset;
        if (c.code == fieldcode::kAvgTimePerVisit)
            PutAverageMinutesCell(cell, timing.GetAvgMinutesText2(), timing.count);
        else if (c.code == fieldcode::kAvgTimeReferred)
            PutAverageMinutesCell(cell, timing.GetAvgMinutesText(), timing.flaggedCount);
        else if (c.code == fieldcode::kPercentExitPage)
            PutExitCell(cell, static_cast<std::int32_t>(whole(counts[4])),
                        static_cast<std::int32_t>(whole(counts[5])));
    }
}

// ---- report 7 ---------------------------------------------------------------------------

ReportOutput BuildDownloadedFilesReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                        const ItemReportInputs& in,
                                        const std::function<void()>& beforeTexts) {
    // One session's requests of a file.
    struct Visit {
        std::int32_t hits = 0, lastTime = 0, downloads = 0, lastStatus = 0;
        double size = 0.0;
    };
    struct Tally {
        std::int32_t hits = 0, downloads = 0;
        double size = 0.0;
        std::int32_t visits = 0, newVisits = 0;
        RowSessions sessions;
        ReturningTally returning;
        std::optional<ActionResult> goals;
        std::int32_t lastSession = -1; // the session whose requests `now` holds
        Visit now;
    };
    IdSlots slots;
    std::vector<Tally> items;
    std::vector<std::int32_t> touched; // the slots the current session requested
    const bool goalReport = !table.goalIds.empty();
    bool returningTally = false;
    for (const ResultTable::Column& c : table.columns)
        returningTally |= c.code == fieldcode::kReturningVisitor;

    std::int32_t session = 0;
    for (const ItemReportSession& s : in.sessions) {
        ++session;
        if (!Selected(s, d)) continue;
        const ReportSession& v = *s.common;
        touched.clear();
        for (const SessionHitRecord& h : v.hits) {
            if (h.kind == 3 || h.status >= 400) continue;
            const IdSlots::Found f = slots.Find(h.pageId);
            if (f.fresh) items.emplace_back();
            Tally& item = items[static_cast<std::size_t>(f.slot)];
            Visit& t = item.now;
            if (item.lastSession != session) {
                item.lastSession = session;
                touched.push_back(f.slot);
                t.hits = 1;
                t.lastTime = h.time;
                t.downloads = h.status == 200 || h.status == 304 || h.status == 206 ? 1 : 0;
                t.size = h.kiloBytes;
                t.lastStatus = h.status;
                continue;
            }
            if (h.status == 206) {
                if (t.lastStatus == 304 || h.time - t.lastTime > 60) ++t.downloads;
                t.lastTime = h.time;
            } else if (h.status == 304) {
                ++t.downloads;
            } else if (h.status == 200) {
                if (h.time - t.lastTime > 60) ++t.downloads;
            }
            t.lastStatus = h.status;
            t.size += h.kiloBytes;
            ++t.hits;
        }
        for (const std::int32_t slot : touched) {
            Tally& r = items[static_cast<std::size_t>(slot)];
            const bool fresh = r.visits == 0;
            r.hits += r.now.hits;
            r.downloads += r.now.downloads;
            r.size += r.now.size;
            ++r.visits;
            if (!v.returning) ++r.newVisits;
            r.sessions.Add(v.entryIndex);
            if (goalReport) {
                if (fresh) r.goals.emplace(NewGoalCounts(table, *in.run));
                CountSessionGoals(*r.goals, v, table.goalIds);
            }
            if (returningTally) ++(v.returning ? r.returning.returning : r.returning.fresh);
        }
    }

    const EntryPage* first = FirstEntry(in);
    std::vector<std::pair<std::int32_t, Tally*>> order;
    order.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        Tally& t = items[k];
        if (t.goals) SetGoalDenominators(*t.goals, table, first, t.visits, t.newVisits, false);
        order.emplace_back(slots.IdOf(static_cast<std::int32_t>(k)), &t);
    }
    // Sizes, then ids, both descending: a total order.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        const auto sa = static_cast<std::int64_t>(a.second->size),
                   sb = static_cast<std::int64_t>(b.second->size);
        return sa != sb ? sa > sb : a.first > b.first;
    });

    if (beforeTexts) beforeTexts();
    ReportOutput out;
    const std::vector<char> aol = AolMarks(*in.run);
    out.hasReferenceBlock = true;
    out.writeTotals = true;
    Totals totals;
    std::int32_t row = 1;
    const ResultTable::Column* firstColumn = table.columns.empty() ? nullptr : &table.columns.front();
    for (const auto& [id, t] : order) {
        // An id the page table lacks gives no row; the rest of the report stands.
        const std::optional<std::string_view> text = in.pageText ? in.pageText(id) : std::nullopt;
        if (!text || !in.isFile || !in.isFile(*text)) continue;
        out.references[row] = References(t->sessions.Entries(), *in.run, aol);
        std::vector<unsigned char> r = table.NewRow(row);
        if (firstColumn) PutTextCell(r.data() + firstColumn->offset, firstColumn->width, *text);
        int goal = 0;
        for (std::size_t k = 1; k < table.columns.size(); ++k) {
            const ResultTable::Column& c = table.columns[k];
            unsigned char* cell = r.data() + c.offset;
            if (c.code == fieldcode::kHits) {
                le::PutI32(cell, t->hits);
                totals.Add(c, static_cast<std::int64_t>(t->hits));
            } else if (c.code == fieldcode::kVisits) {
                le::PutI32(cell, t->visits);
                totals.Add(c, static_cast<std::int64_t>(t->visits));
            } else if (c.code == fieldcode::kPagesAccessed) {
                le::PutI32(cell, t->downloads);
                totals.Add(c, static_cast<std::int64_t>(t->downloads));
            } else if (c.code == fieldcode::kKiloBytes) {
                le::PutF64(cell, t->size);
                totals.Add(c, t->size);
            } else if (c.code == fieldcode::kReturningVisitor) {
                PutReturningCell(cell, t->returning.returning, t->returning.returning + t->returning.fresh);
            } else if (IsGoalFieldCode(c.code)) {
                PutRateGoalCell(cell, t->goals ? &*t->goals : nullptr, goal++);
            }
        }
        out.rows.push_back(std::move(r));
        ++row;
    }
    out.totals = totals.Take();
    return out;
}

// ---- report 37 --------------------------------------------------------------------------

namespace {

// Tallies appended one by one and reached by slot, kept in chunks that never move: growing one
// vector by doubling would hold the old and the new copy at once and leave up to half unused.
template <class T> class ChunkedSlots {
  public:
    std::int32_t Append(const T& value) {
        if ((size_ & kMask) == 0) chunks_.push_back(std::make_unique<T[]>(kChunk));
        (*this)[size_] = value;
        return static_cast<std::int32_t>(size_++);
    }
    T& operator[](std::size_t i) { return chunks_[i >> kShift][i & kMask]; }
    const T& operator[](std::size_t i) const { return chunks_[i >> kShift][i & kMask]; }
    std::size_t size() const { return size_; }

  private:
    static constexpr std::size_t kShift = 12, kChunk = std::size_t{1} << kShift, kMask = kChunk - 1;
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

} // namespace

ReportOutput BuildRequestedItemsReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                       const ItemReportInputs& in, const std::function<void()>& beforeTexts) {
    // One session's requests of an item (or of an item from one referrer page); only the rows
    // the current session touched have one.
    struct Visit {
        std::int32_t lastTime = 0;
        double size = 0.0;
        std::int32_t fetches = 0, hits = 0, answers = 0;
    };
    // A row's sums. There is one per item and one per item and referrer page, so they are kept
    // small: the goal counts live beside them (only a report with goal columns has any), the
    // current session's requests in a list of the session's own.
    struct Tally {
        double size = 0.0;
        std::int32_t fetches = 0, visits = 0, hits = 0, answers = 0;
        std::int32_t lastSession = -1; // the session whose requests are in its list at `now`
        std::int32_t now = 0;
    };
    struct ReferrerTally : Tally {
        std::int32_t item = -1; // slot in `items`
        std::int32_t referrer = -1;
    };
    // A visit of a referrer row: the row's slot in `pairs` and the session's entry index.
    struct PairVisit {
        std::int32_t pair = 0, entry = 0;
    };
    auto start = [](Visit& t, const SessionHitRecord& q, bool answered) {
        t.lastTime = q.time;
        t.size = q.kiloBytes;
        t.fetches = t.hits = 1;
        t.answers = answered ? 1 : 0;
    };
    const bool goalReport = !table.goalIds.empty();
    auto merge = [&](Tally& into, const Visit& now, ActionResult* goals, const ReportSession& v) {
        into.size += now.size;
        into.fetches += now.fetches;
        into.hits += now.hits;
        into.answers += now.answers;
        ++into.visits;
        if (goals) CountSessionGoals(*goals, v, table.goalIds);
    };

    // The rows' tallies, in parts by item id: every part meets every session in turn and keeps
    // the items of its ids with their referrer rows, so each row sums what it sums in one part,
    // in the same order, however many parts there are; the parts are tallied beside one another.
    struct Part {
        IdSlots itemSlots;
        ChunkedSlots<Tally> items;
        PairSlots pairSlots; // item slot and referrer -> slot in pairs
        ChunkedSlots<ReferrerTally> pairs;
        ChunkedSlots<PairVisit> visits;                 // in the order met, while the sessions are tallied
        std::vector<ActionResult> itemGoals, pairGoals; // by slot, with goal columns only
        // Each item's referrer rows, in the order they were first met: its slots in `pairs` from
        // firstPair[item] to firstPair[item + 1].
        std::vector<std::int32_t> firstPair, itemPairs;
        // Each referrer row's sessions in the order met, side by side: pairEntries from
        // firstEntry[pair] to firstEntry[pair + 1] (a list per row read whole, not a chain of
        // links spread over all the rows' visits).
        std::vector<std::int32_t> firstEntry, pairEntries;
    };
    const std::uint32_t partCount = in.threads >= 2 ? static_cast<std::uint32_t>(in.threads) : 1;
    std::vector<Part> parts(partCount);
    // A part keeps its ids by their quotient, so that each part's direct index is a part's share
    // of the ids' range and the parts together take the room one takes (a negative id, hashed,
    // stays as it is).
    const auto keyOf = [partCount](std::int32_t id) {
        return id >= 0 ? id / static_cast<std::int32_t>(partCount) : id;
    };
    const auto idOf = [partCount](std::int32_t key, std::uint32_t part) {
        return key >= 0 ? key * static_cast<std::int32_t>(partCount) + static_cast<std::int32_t>(part) : key;
    };
    const auto tallyPart = [&](Part& part, std::uint32_t partIndex) {
        IdSlots& itemSlots = part.itemSlots;
        ChunkedSlots<Tally>& items = part.items;
        ChunkedSlots<ReferrerTally>& pairs = part.pairs;
        const auto pairOf = [&](std::int32_t itemSlot, const SessionHitRecord& q) -> std::int32_t {
            const PairSlots::Found f = part.pairSlots.Find(static_cast<std::uint32_t>(itemSlot),
                                                           static_cast<std::uint32_t>(q.referrerPageId));
            if (f.fresh) {
                ReferrerTally made;
                made.item = itemSlot;
                made.referrer = q.referrerPageId;
                pairs.Append(made);
                if (goalReport) part.pairGoals.push_back(NewGoalCounts(table, *in.run));
            }
            return f.slot;
        };
        // What the current session requested: the rows' slots and their requests, side by side.
        std::vector<std::int32_t> touchedItems, touchedPairs;
        std::vector<Visit> itemVisits, pairVisits;
        std::int32_t session = 0;
        for (const ItemReportSession& s : in.sessions) {
            ++session;
            if (!Selected(s, d)) continue;
            touchedItems.clear();
            touchedPairs.clear();
            itemVisits.clear();
            pairVisits.clear();
            for (const SessionHitRecord& q : s.common->hits) {
                if (partCount > 1 && static_cast<std::uint32_t>(q.pageId) % partCount != partIndex) continue;
                const bool answer = q.status == 200 || q.status == 304;
                const IdSlots::Found f = itemSlots.Find(keyOf(q.pageId));
                if (f.fresh) {
                    items.Append(Tally{});
                    if (goalReport) part.itemGoals.push_back(NewGoalCounts(table, *in.run));
                }
                const std::int32_t pairSlot = pairOf(f.slot, q);
                ReferrerTally& sub = pairs[static_cast<std::size_t>(pairSlot)];
                Tally& item = items[static_cast<std::size_t>(f.slot)];
                if (item.lastSession != session) {
                    item.lastSession = session;
                    item.now = static_cast<std::int32_t>(touchedItems.size());
                    touchedItems.push_back(f.slot);
                    start(itemVisits.emplace_back(), q, answer);
                    sub.lastSession = session;
                    sub.now = static_cast<std::int32_t>(touchedPairs.size());
                    touchedPairs.push_back(pairSlot);
                    start(pairVisits.emplace_back(), q, answer);
                    continue;
                }
                Visit& itemNow = itemVisits[static_cast<std::size_t>(item.now)];
                const std::int32_t delta = q.time - itemNow.lastTime;
                itemNow.lastTime = q.time;
                const bool counted = ((q.status == 200 || q.status == 206) && delta > 60) || q.status == 304;
                if (sub.lastSession != session) {
                    sub.lastSession = session;
                    sub.now = static_cast<std::int32_t>(touchedPairs.size());
                    touchedPairs.push_back(pairSlot);
                    start(pairVisits.emplace_back(), q, counted && answer);
                } else {
                    Visit& subNow = pairVisits[static_cast<std::size_t>(sub.now)];
                    subNow.lastTime = q.time;
                    subNow.size += q.kiloBytes;
                    ++subNow.hits;
                    if (counted) {
                        ++subNow.fetches;
                        if (answer) ++subNow.answers;
                    }
                }
                itemNow.size += q.kiloBytes;
                ++itemNow.hits;
                if (counted) {
                    ++itemNow.fetches;
                    if (answer) ++itemNow.answers;
                }
            }
            for (std::size_t k = 0; k < touchedItems.size(); ++k) {
                const auto slot = static_cast<std::size_t>(touchedItems[k]);
                merge(items[slot], itemVisits[k], goalReport ? &part.itemGoals[slot] : nullptr, *s.common);
            }
            for (std::size_t k = 0; k < touchedPairs.size(); ++k) {
                const auto slot = static_cast<std::size_t>(touchedPairs[k]);
                ReferrerTally& sub = pairs[slot];
                merge(sub, pairVisits[k], goalReport ? &part.pairGoals[slot] : nullptr, *s.common);
                part.visits.Append({static_cast<std::int32_t>(slot), s.common->entryIndex});
            }
        }
        // The lookups are done with: their tables (several MB on a large log) go before the rows
        // are made beside the tallies.
        part.pairSlots = PairSlots();
        itemSlots.DropLookup();

        part.firstPair.assign(items.size() + 1, 0);
        part.itemPairs.assign(pairs.size(), 0);
        for (std::size_t p = 0; p < pairs.size(); ++p)
            ++part.firstPair[static_cast<std::size_t>(pairs[p].item) + 1];
        for (std::size_t k = 1; k < part.firstPair.size(); ++k)
            part.firstPair[k] += part.firstPair[k - 1];
        std::vector<std::int32_t> next(part.firstPair.begin(), part.firstPair.end() - 1);
        for (std::size_t p = 0; p < pairs.size(); ++p)
            part.itemPairs[static_cast<std::size_t>(next[static_cast<std::size_t>(pairs[p].item)]++)] =
                static_cast<std::int32_t>(p);

        part.firstEntry.assign(pairs.size() + 1, 0);
        for (std::size_t v = 0; v < part.visits.size(); ++v)
            ++part.firstEntry[static_cast<std::size_t>(part.visits[v].pair) + 1];
        for (std::size_t k = 1; k < part.firstEntry.size(); ++k)
            part.firstEntry[k] += part.firstEntry[k - 1];
        part.pairEntries.resize(part.visits.size());
        next.assign(part.firstEntry.begin(), part.firstEntry.end() - 1);
        for (std::size_t v = 0; v < part.visits.size(); ++v) {
            const PairVisit& visit = part.visits[v];
            part.pairEntries[static_cast<std::size_t>(next[static_cast<std::size_t>(visit.pair)]++)] =
                visit.entry;
        }
        part.visits = ChunkedSlots<PairVisit>();
        // A part tallied on a thread of its own leaves what it freed in that thread's arena,
        // which no one takes again once the thread ends: it goes back to the system now.
        if (partIndex != 0) ReturnThisThreadsFreedMemory();
    };
    if (partCount == 1) {
        tallyPart(parts[0], 0);
    } else {
        std::vector<std::size_t> ends(partCount);
        std::iota(ends.begin(), ends.end(), std::size_t{1});
        RunStretches(ends, [&](std::size_t k, std::size_t, std::size_t) {
            tallyPart(parts[k], static_cast<std::uint32_t>(k));
        });
    }

    ReportOutput out;
    out.hasReferenceBlock = true;
    out.writeTotals = true;
    const std::size_t n = table.columns.size();
    if (n < 2) {
        if (beforeTexts) beforeTexts();
        out.failure = "The report " + table.name + " needs an item and a referrer page column.";
        return out;
    }
    const ResultTable::Column* owner = nullptr;
    for (const ResultTable::Column& c : table.columns)
        if (c.code == fieldcode::kOwnerPrimaryKey) owner = &c;

    // The items by ascending id, each followed by its referrer pages by ascending id: the rows
    // the report can give. Which of them it gives depends on the page table's texts, which are
    // complete only once the trails are built; everything else is laid out before.
    struct ItemRef {
        std::int32_t id;
        std::uint32_t part;
        std::size_t slot;
    };
    std::vector<ItemRef> itemOrder;
    {
        std::size_t count = 0;
        for (const Part& part : parts)
            count += part.items.size();
        itemOrder.reserve(count);
        for (std::uint32_t k = 0; k < partCount; ++k)
            for (std::size_t slot = 0; slot < parts[k].items.size(); ++slot)
                itemOrder.push_back(
                    {idOf(parts[k].itemSlots.IdOf(static_cast<std::int32_t>(slot)), k), k, slot});
        // Ids are met in one part each: the order of the ids is a total one.
        std::sort(itemOrder.begin(), itemOrder.end(),
                  [](const ItemRef& a, const ItemRef& b) { return a.id < b.id; });
    }
    // Each item's rows and the reference words its referrer rows take: two and a word per
    // visit each, since each visit links one session.
    std::vector<std::size_t> itemRows(itemOrder.size(), 0), itemWords(itemOrder.size(), 0);
    for (std::size_t o = 0; o < itemOrder.size(); ++o) {
        const ItemRef& ref = itemOrder[o];
        const Part& part = parts[ref.part];
        itemRows[o] = 1 + static_cast<std::size_t>(part.firstPair[ref.slot + 1] - part.firstPair[ref.slot]);
        for (std::int32_t k = part.firstPair[ref.slot]; k < part.firstPair[ref.slot + 1]; ++k)
            itemWords[o] +=
                2 +
                static_cast<std::size_t>(
                    part.pairs[static_cast<std::size_t>(part.itemPairs[static_cast<std::size_t>(k)])].visits);
    }

    // A row as it waits for its turn: the rows are many and most of their bytes are the two wide
    // text cells, so only a view of its text (the page table keeps its texts for the run), its
    // owner and its sums are kept, and the row is made as it is written.
    struct RowPlan {
        const char* text = nullptr;
        std::int32_t key = 0;   // the item's or referrer page's id; once its text is found, the text's size
        std::int32_t owner = 0; // 0: an item's own row; else its item's row (-1 until rows are numbered)
        double size = 0.0;
        std::int32_t fetches = 0, visits = 0, hits = 0, answers = 0;
    };
    struct Planned {
        ResultTable table;
        const ResultTable::Column* owner = nullptr;
        std::vector<RowPlan> rows;
        std::vector<ActionResult*> goals; // by row, with goal columns only
        std::vector<std::vector<ActionResult>> goalCounts;
    };
    auto planned = std::make_shared<Planned>();
    planned->table = table;
    if (owner)
        planned->owner = &planned->table.columns[static_cast<std::size_t>(owner - table.columns.data())];
    const auto planOf = [](const Tally& t, std::int32_t key, std::int32_t ownerRow) {
        return RowPlan{nullptr, key, ownerRow, t.size, t.fetches, t.visits, t.hits, t.answers};
    };

    // Laid out in stretches of items beside one another, each at its place; a referrer row's
    // references wait with its row's number still open.
    const int threads = itemOrder.size() < 256 ? 1 : in.threads;
    const std::vector<std::size_t> ends =
        threads >= 2 ? StretchEnds(itemRows, threads) : std::vector<std::size_t>{itemOrder.size()};
    std::vector<std::size_t> firstRows(ends.size() + 1, 0), firstWords(ends.size() + 1, 0);
    for (std::size_t k = 0, o = 0; k < ends.size(); ++k) {
        firstRows[k + 1] = firstRows[k];
        firstWords[k + 1] = firstWords[k];
        for (; o < ends[k]; ++o) {
            firstRows[k + 1] += itemRows[o];
            firstWords[k + 1] += itemWords[o];
        }
    }
    std::vector<std::size_t>().swap(itemRows);
    std::vector<std::size_t>().swap(itemWords);
    std::vector<RowPlan>& plans = planned->rows;
    plans.resize(firstRows.back());
    if (goalReport) planned->goals.resize(plans.size(), nullptr);
    out.referenceEntries.resize(firstWords.back());
    std::vector<std::size_t> referencesEnd(ends.size());
    {
        const std::vector<char> aol = AolMarks(*in.run);
        RunStretches(ends, [&](std::size_t k, std::size_t begin, std::size_t end) {
            std::int32_t* const references = out.referenceEntries.data();
            std::size_t at = firstWords[k];
            std::size_t row = firstRows[k];
            std::vector<std::int32_t> referrerIds, entries;
            for (std::size_t o = begin; o < end; ++o) {
                const ItemRef& ref = itemOrder[o];
                Part& part = parts[ref.part];
                const std::size_t slot = ref.slot;
                if (goalReport) planned->goals[row] = &part.itemGoals[slot];
                plans[row++] = planOf(part.items[slot], ref.id, 0);
                const std::int32_t* const own = part.itemPairs.data() + part.firstPair[slot];
                const std::size_t ownCount =
                    static_cast<std::size_t>(part.firstPair[slot + 1] - part.firstPair[slot]);
                referrerIds.clear();
                for (std::size_t p = 0; p < ownCount; ++p)
                    referrerIds.push_back(part.pairs[static_cast<std::size_t>(own[p])].referrer);
                for (const std::int32_t p : IdSlots::SortedByIds(referrerIds)) {
                    const auto pairSlot = static_cast<std::size_t>(own[p]);
                    const ReferrerTally& sub = part.pairs[pairSlot];
                    // The row's sessions ascending and each once (they are met so, but for a
                    // session whose entry was met twice).
                    std::span<const std::int32_t> sessions(
                        part.pairEntries.data() + part.firstEntry[pairSlot],
                        static_cast<std::size_t>(part.firstEntry[pairSlot + 1] - part.firstEntry[pairSlot]));
                    if (std::adjacent_find(sessions.begin(), sessions.end(), std::greater_equal<>()) !=
                        sessions.end()) {
                        entries.assign(sessions.begin(), sessions.end());
                        std::sort(entries.begin(), entries.end());
                        entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
                        sessions = entries;
                    }
                    references[at++] = 0; // the row's number, once known
                    references[at++] = static_cast<std::int32_t>(sessions.size());
                    for (const std::int32_t e : sessions) {
                        const bool proxy = e >= 0 && static_cast<std::size_t>(e) < aol.size() && aol[e];
                        references[at++] = proxy ? -1 : in.run->SessionNumber(e);
                    }
                    if (goalReport) planned->goals[row] = &part.pairGoals[pairSlot];
                    plans[row++] = planOf(sub, sub.referrer, -1);
                }
            }
            referencesEnd[k] = at;
        });
    }
    // A stretch's references fill their place whole (a session listed twice would leave it
    // short): each closes up to the end of the ones before.
    std::size_t wordCount = referencesEnd[0];
    for (std::size_t k = 1; k < ends.size(); ++k) {
        const std::size_t count = referencesEnd[k] - firstWords[k];
        if (wordCount != firstWords[k])
            std::memmove(out.referenceEntries.data() + wordCount, out.referenceEntries.data() + firstWords[k],
                         count * sizeof(std::int32_t));
        wordCount += count;
    }
    out.referenceEntries.resize(wordCount);
    // The tallies are done with (their goal counts stay for the rows' goal cells); they lie in the
    // parts' arenas, whose freed pages only a release hands back: they go beside the rest of the
    // report's work, before the rows wait for the trails.
    if (goalReport)
        for (Part& part : parts) {
            planned->goalCounts.push_back(std::move(part.itemGoals));
            planned->goalCounts.push_back(std::move(part.pairGoals));
        }
    if (partCount > 1) {
        auto held = std::make_shared<std::vector<Part>>(std::move(parts));
        ReleaseLater([held = std::move(held)]() mutable { held.reset(); });
    }
    std::vector<Part>().swap(parts);

    if (beforeTexts) beforeTexts();
    // The rows the page table has texts for, numbered in order, their references closed up: an
    // item the table lacks (or with an empty address) gives no row, nor do its referrer pages; a
    // referrer page the table lacks gives none either.
    {
        std::int32_t* const references = out.referenceEntries.data();
        std::size_t kept = 0, readAt = 0, writeAt = 0;
        std::int32_t itemRow = 0; // the kept row of the current item, 0 when it gives none
        for (std::size_t i = 0; i < plans.size(); ++i) {
            RowPlan p = plans[i];
            std::optional<std::string_view> text;
            std::size_t words = 0;
            if (p.owner == 0) {
                text = in.pageText ? in.pageText(p.key) : std::nullopt;
                if (text && text->empty()) text.reset();
                itemRow = text ? static_cast<std::int32_t>(kept + 1) : 0;
            } else {
                words = 2 + static_cast<std::size_t>(references[readAt + 1]);
                if (itemRow != 0 && in.referrerPageText) text = in.referrerPageText(p.key);
                p.owner = itemRow;
            }
            if (text) {
                p.text = text->data();
                p.key = static_cast<std::int32_t>(text->size());
                if (goalReport) planned->goals[kept] = planned->goals[i];
                plans[kept++] = p;
                if (words != 0) {
                    if (writeAt != readAt)
                        std::memmove(references + writeAt, references + readAt, words * sizeof(std::int32_t));
                    references[writeAt] = static_cast<std::int32_t>(kept);
                    writeAt += words;
                }
            }
            readAt += words;
        }
        plans.resize(kept);
        if (goalReport) planned->goals.resize(kept);
        out.referenceEntries.resize(writeAt);
    }

    // The sums of the totalled columns, row by row in row order.
    Totals totals;
    for (const RowPlan& p : plans) {
        for (std::size_t k = 2; k < n; ++k) {
            const ResultTable::Column& c = table.columns[k];
            if (c.code == fieldcode::kOwnerPrimaryKey) break;
            if (c.code == fieldcode::kKiloBytes) {
                totals.Add(c, p.size);
                continue;
            }
            if (c.code == fieldcode::kCompleteDownloads) totals.Add(c, std::int64_t{p.answers});
            if (c.code == fieldcode::kVisits) totals.Add(c, std::int64_t{p.visits});
            if (c.code == fieldcode::kPagesAccessed || c.code == fieldcode::kHits)
                totals.Add(c, std::int64_t{p.hits});
            if (c.code == fieldcode::kNbFiles) totals.Add(c, std::int64_t{p.fetches});
        }
    }
    out.totals = totals.Take();

    // No row is packed; the empty list carries the size the rows are made at.
    out.packedRows = PackedRecords(table.recordSize);
    out.madeRowCount = plans.size();
    out.madeRows = [planned](std::size_t first, std::size_t count, unsigned char* dst, std::size_t stride) {
        const ResultTable& t = planned->table;
        const auto size = static_cast<std::size_t>(t.recordSize);
        for (std::size_t r = 0; r < count; ++r, dst += stride) {
            const std::size_t i = first + r;
            const RowPlan& p = planned->rows[i];
            ActionResult* goals = planned->goals.empty() ? nullptr : planned->goals[i];
            std::memset(dst, 0, size);
            le::PutI32(dst, static_cast<std::int32_t>(i + 1));
            const ResultTable::Column& textColumn = t.columns[p.owner == 0 ? 0 : 1];
            PutTextCell(dst + textColumn.offset, textColumn.width,
                        std::string_view(p.text, static_cast<std::size_t>(p.key)));
            if (goals)
                for (std::size_t k = 0; k < t.goalIds.size(); ++k)
                    goals->SetDenominator(static_cast<int>(k), p.visits);
            int goal = 0;
            for (std::size_t k = 2; k < t.columns.size(); ++k) {
                const ResultTable::Column& c = t.columns[k];
                if (c.code == fieldcode::kOwnerPrimaryKey) break;
                unsigned char* cell = dst + c.offset;
                if (c.code == fieldcode::kKiloBytes) {
                    le::PutF64(cell, p.size);
                    continue;
                }
                std::optional<std::int32_t> value;
                if (c.code == fieldcode::kCompleteDownloads) value = p.answers;
                if (c.code == fieldcode::kVisits) value = p.visits;
                if (c.code == fieldcode::kPagesAccessed || c.code == fieldcode::kHits) value = p.hits;
                if (c.code == fieldcode::kNbFiles) value = p.fetches;
                if (value)
                    le::PutI32(cell, *value);
                else if (IsGoalFieldCode(c.code))
                    PutCountedGoalCell(cell, goals, goal++);
            }
            if (planned->owner && p.owner != 0) le::PutI32(dst + planned->owner->offset, p.owner);
        }
    };
    return out;
}

} // namespace quarn
