#include "reports/TrafficReports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/GlobalReportsDefinition.h"
#include "goals/ActionResult.h"
#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"
#include "util/Calendar.h"
#include "util/FileTypeClassifier.h"

namespace quarn {

namespace {

constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// A hit counts as a page when the entry table's key field (the page path) was not empty, whatever
// its kind: a "?x" or "OPTIONS *" request is no page.
bool IsPageHit(const SessionHitRecord& h) { return h.key; }

// Counters of one row (a day, a weekday or an hour).
struct Bucket {
    std::int64_t visits = 0, hits = 0, pages = 0, timedVisits = 0, timeSum = 0;
    double kiloBytes = 0.0, returning = 0.0, firstVisits = 0.0;
    std::int32_t goalSessions = 0, firstVisitGoalSessions = 0;
    // The row's sessions as met; SessionsInOrder makes them ascending and unique.
    std::vector<std::int32_t> sessions;
    ActionResult goals{0};

    // The views come in entry order, so the list is most often sorted already.
    const std::vector<std::int32_t>& SessionsInOrder() {
        if (!std::is_sorted(sessions.begin(), sessions.end())) std::sort(sessions.begin(), sessions.end());
        sessions.erase(std::unique(sessions.begin(), sessions.end()), sessions.end());
        return sessions;
    }
};

// The goal cell of the day, hour and weekday rows: an undefined rate shows "   ?  " when the
// row has conversions (always in the total row) and 0.00 otherwise.
void PutTrafficGoalCell(unsigned char* cell, const ActionResult& goals, int k, bool totalRow) {
    const double rate = goals.GetRate(k);
    const bool undefined = rate == -1.0;
    const bool unknown = undefined && (totalRow || goals.GetConversions(k) > 0);
    PutGoalCell(cell, undefined ? 0.0 : rate, unknown, goals.GetDenominator(k));
}

void SetDenominators(const ResultTable& table, ActionResult& goals, std::int32_t plain,
                     std::int32_t firstVisits) {
    int k = 0;
    for (const ResultTable::Column& c : table.columns) {
        if (!IsGoalFieldCode(c.code)) continue;
        goals.SetDenominator(k++, IsCumulativeGoalFieldCode(c.code) ? firstVisits : plain);
    }
}

// Places the sessions on the days of the range, as whole sessions or hit by hit, and counts
// them into the bucket of each day (bucketOf maps a day index to its row).
class DayPass {
  public:
    DayPass(const ResultTable& table, const GlobalReportsDefinition& d, const ReportRunInputs& in,
            const std::vector<std::int32_t>& dayEnds, const std::vector<int>& bucketOf,
            std::vector<Bucket>& buckets, Bucket* total)
        : table_(table), d_(d), in_(in), ends_(dayEnds), bucketOf_(bucketOf), buckets_(buckets),
          total_(total) {}

    void Run() {
        std::size_t cur = 0;
        const std::size_t last = ends_.size() - 1;
        for (const ReportSession& s : in_.sessions) {
            if (s.filteredOut || ExcludedByDefinition(s, d_)) continue;
            while (cur > 0 && s.firstHitTime < ends_[cur - 1])
                --cur;
            if (s.firstHitTime < ends_[cur] && s.lastHitTime < ends_[cur]) {
                Bucket& b = buckets_[static_cast<std::size_t>(bucketOf_[cur])];
                CountVisit(b, s);
                b.kiloBytes += s.kiloBytes;
                b.hits += s.hitCount;
                b.pages += s.netPages;
                continue;
            }
            bool first = true;
            std::int32_t pages = 0;
            for (const SessionHitRecord& h : s.hits) {
                while (cur < last && h.time > ends_[cur])
                    ++cur;
                if (h.time > ends_[cur]) continue; // beyond the last day
                while (cur > 0 && h.time < ends_[cur - 1])
                    --cur;
                Bucket& b = buckets_[static_cast<std::size_t>(bucketOf_[cur])];
                if (first) {
                    CountVisit(b, s);
                    first = false;
                }
                b.kiloBytes += h.kiloBytes;
                ++b.hits;
                if (IsPageHit(h) && pages < s.netPages) {
                    ++pages;
                    ++b.pages;
                }
            }
        }
    }

  private:
    void CountVisit(Bucket& b, const ReportSession& s) {
        if (!s.aol && !s.continues) {
            if (s.duration > 0) {
                ++b.timedVisits;
                b.timeSum += s.duration;
            }
            ++b.visits;
            b.sessions.push_back(s.entryIndex);
            if (s.returning) b.returning += 1;
        }
        if (table_.goalIds.empty()) return;
        CountSessionGoals(b.goals, s, table_.goalIds);
        if (total_) CountSessionGoals(total_->goals, s, table_.goalIds);
        ++b.goalSessions;
        if (!s.returning) ++b.firstVisitGoalSessions;
    }

    const ResultTable& table_;
    const GlobalReportsDefinition& d_;
    const ReportRunInputs& in_;
    const std::vector<std::int32_t>& ends_;
    const std::vector<int>& bucketOf_;
    std::vector<Bucket>& buckets_;
    Bucket* total_;
};

std::int64_t RoundedQuotient(std::int64_t n, std::int64_t days) {
    const std::int64_t q = n / days;
    return n % days > days / 2 ? q + 1 : q;
}

std::vector<Bucket> MakeBuckets(std::size_t n, const ResultTable& table, const ReportRunInputs& in) {
    std::vector<Bucket> buckets(n);
    for (Bucket& b : buckets)
        b.goals = NewGoalCounts(table, in);
    return buckets;
}

// The day and weekday rows: the counts, with the visits scaled for the AOL proxy; a returning
// share after the visits column divides by the scaled count. Returns the divisor used.
struct RowSums {
    std::int64_t hits = 0, pages = 0, visits = 0, timedVisits = 0, timeSum = 0, divisor = 0;
    double kiloBytes = 0.0, returning = 0.0;
};

void FillCountCells(const ResultTable& table, std::vector<unsigned char>& row, const Bucket& b, double scale,
                    RowSums& sums) {
    double divisor = static_cast<double>(b.visits);
    int k = 0;
    for (const ResultTable::Column& c : table.columns) {
        unsigned char* cell = row.data() + c.offset;
        if (IsGoalFieldCode(c.code)) {
            PutTrafficGoalCell(cell, b.goals, k++, false);
            continue;
        }
        switch (c.code) {
        case fieldcode::kHits:
            le::PutI32(cell, static_cast<std::int32_t>(b.hits));
            sums.hits += b.hits;
            break;
        case fieldcode::kPagesAccessed:
            le::PutI32(cell, static_cast<std::int32_t>(b.pages));
            sums.pages += b.pages;
            break;
        case fieldcode::kKiloBytes:
            le::PutF64(cell, b.kiloBytes);
            sums.kiloBytes += b.kiloBytes;
            break;
        case fieldcode::kVisits: {
            const auto v = static_cast<std::int64_t>(static_cast<double>(b.visits) * scale);
            le::PutI32(cell, static_cast<std::int32_t>(v));
            sums.visits += v;
            divisor = static_cast<double>(v);
            break;
        }
        case fieldcode::kAvgTimeSession:
            PutAverageTimeCell(cell, c.width, b.timeSum, b.timedVisits);
            break;
        case fieldcode::kReturningVisitor:
            PutReturningCell(cell, b.returning, divisor);
            sums.divisor += static_cast<std::int64_t>(divisor);
            break;
        default:
            break;
        }
    }
    sums.timedVisits += b.timedVisits;
    sums.timeSum += b.timeSum;
    sums.returning += b.returning;
}

bool CalendarDate(std::int32_t t, std::tm& date) {
    date = std::tm{};
    return SecondsToDate(t, date);
}

} // namespace

void NextDay(int& day, int& month, int& year) {
    ++day;
    const bool leap = year % 4 == 0;
    const bool shortMonth = month == 3 || month == 5 || month == 8 || month == 10;
    if (month == 1 && ((day == 29 && !leap) || day == 30)) {
        day = 1;
        month = 2;
    } else if (shortMonth && day == 31) {
        day = 1;
        ++month;
    } else if (day == 32) {
        day = 1;
        if (++month == 12) {
            month = 0;
            ++year;
        }
    }
}

int CivilWeekday(int year, int month, int day) {
    // Days from the civil date alone: a daylight-saving change can never move a day.
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) --year;
    const int w = (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

std::vector<std::int32_t> DayEnds(std::int32_t firstRecordTime, std::int32_t lastRecordTime) {
    std::vector<std::int32_t> ends;
    std::tm a, b;
    if (!CalendarDate(firstRecordTime, a) || !CalendarDate(lastRecordTime, b)) return ends;
    int day = a.tm_mday, month = a.tm_mon, year = a.tm_year;
    auto notAfter = [&] {
        if (year != b.tm_year) return year < b.tm_year;
        if (month != b.tm_mon) return month < b.tm_mon;
        return day <= b.tm_mday;
    };
    while (notAfter()) {
        NextDay(day, month, year);
        std::tm next{};
        next.tm_mday = day;
        next.tm_mon = month;
        next.tm_year = year;
        const std::int32_t end = DateToSeconds(next);
        // The midnight after the calendar's last day cannot be told: the range ends there.
        if (end == kUnknownTime) break;
        ends.push_back(end);
    }
    return ends;
}

ReportOutput BuildDailyReport(const ResultTable& table, const GlobalReportsDefinition& d,
                              const ReportRunInputs& in) {
    ReportOutput out;
    out.hasReferenceBlock = true;
    if (in.lastRecordTime == -1) return out;
    const std::vector<std::int32_t> ends = DayEnds(in.firstRecordTime, in.lastRecordTime);
    // A range that ends before it starts has no day to place a session on.
    if (ends.empty()) return out;
    std::vector<int> bucketOf(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i)
        bucketOf[i] = static_cast<int>(i);
    std::vector<Bucket> days = MakeBuckets(ends.size(), table, in);
    Bucket total;
    total.goals = NewGoalCounts(table, in);
    DayPass(table, d, in, ends, bucketOf, days, &total).Run();

    std::int32_t plainSum = 0, firstSum = 0;
    for (Bucket& b : days) {
        SetDenominators(table, b.goals, b.goalSessions, b.firstVisitGoalSessions);
        plainSum += b.goalSessions;
        firstSum += b.firstVisitGoalSessions;
    }
    SetDenominators(table, total.goals, plainSum, firstSum);

    const double scale = AolScale(in.aolRatio);
    std::tm date;
    CalendarDate(in.firstRecordTime, date);
    int day = date.tm_mday, month = date.tm_mon, year = date.tm_year + 1900;
    RowSums sums;
    for (std::size_t i = 0; i < days.size(); ++i) {
        Bucket& b = days[i];
        const auto rowNumber = static_cast<std::int32_t>(i + 1);
        const std::vector<std::int32_t>& sessions = b.SessionsInOrder();
        std::vector<std::int32_t> refs;
        refs.reserve(sessions.size() + 1);
        if (static_cast<std::int64_t>(static_cast<double>(sessions.size()) * in.aolRatio) > 0)
            refs.push_back(-1);
        for (std::int32_t e : sessions)
            refs.push_back(in.SessionNumber(e));
        out.references[rowNumber] = std::move(refs);

        std::vector<unsigned char> row = table.NewRow(rowNumber);
        char text[32];
        std::snprintf(text, sizeof text, "%d/%02d/%02d", year, month + 1, day);
        for (const ResultTable::Column& c : table.columns)
            if (c.code == fieldcode::kDay) PutTextCell(row.data() + c.offset, c.width, text);
        FillCountCells(table, row, b, scale, sums);
        out.rows.push_back(std::move(row));
        out.sums[rowNumber] = {static_cast<double>(b.timeSum), static_cast<double>(b.timedVisits)};
        NextDay(day, month, year);
    }
    out.sums[static_cast<std::int32_t>(days.size() + 1)] = {static_cast<double>(sums.timeSum),
                                                            static_cast<double>(sums.timedVisits)};

    std::vector<unsigned char> row = table.NewRow(static_cast<std::int32_t>(days.size() + 1));
    int k = 0;
    for (const ResultTable::Column& c : table.columns) {
        unsigned char* cell = row.data() + c.offset;
        if (IsGoalFieldCode(c.code)) {
            PutTrafficGoalCell(cell, total.goals, k++, true);
            continue;
        }
        switch (c.code) {
        case fieldcode::kDay:
            PutTextCell(cell, c.width, "Total");
            break;
        case fieldcode::kHits:
            le::PutI32(cell, static_cast<std::int32_t>(sums.hits));
            break;
        case fieldcode::kPagesAccessed:
            le::PutI32(cell, static_cast<std::int32_t>(sums.pages));
            break;
        case fieldcode::kKiloBytes:
            le::PutF64(cell, sums.kiloBytes);
            break;
        case fieldcode::kVisits:
            le::PutI32(cell, static_cast<std::int32_t>(sums.visits));
            break;
        case fieldcode::kAvgTimeSession:
            PutAverageTimeCell(cell, c.width, sums.timeSum, sums.timedVisits);
            break;
        // The share over the day rows' own divisors: the summed visits in the standard column
        // order, and still a true share when the list has no visits column.
        case fieldcode::kReturningVisitor:
            PutReturningCell(cell, sums.returning, static_cast<double>(sums.divisor));
            break;
        default:
            break;
        }
    }
    out.rows.push_back(std::move(row));
    return out;
}

ReportOutput BuildHourlyReport(const ResultTable& table, const GlobalReportsDefinition& d,
                               const ReportRunInputs& in) {
    ReportOutput out;
    if (in.lastRecordTime == -1) return out;
    const auto days = static_cast<std::int64_t>(DayEnds(in.firstRecordTime, in.lastRecordTime).size());
    std::vector<Bucket> hours = MakeBuckets(24, table, in);
    for (const ReportSession& s : in.sessions) {
        if (s.filteredOut || ExcludedByDefinition(s, d)) continue;
        bool first = true;
        std::int32_t pages = 0;
        for (const SessionHitRecord& h : s.hits) {
            Bucket& b = hours[static_cast<std::size_t>(CalendarHour(h.time))];
            if (first) {
                first = false;
                if (!s.aol && !s.continues) {
                    ++b.visits;
                    if (s.returning)
                        b.returning += 1;
                    else
                        b.firstVisits += 1;
                }
                if (!table.goalIds.empty()) {
                    CountSessionGoals(b.goals, s, table.goalIds);
                    ++b.goalSessions;
                }
            }
            b.kiloBytes += h.kiloBytes;
            ++b.hits;
            if (IsPageHit(h) && pages < s.netPages) {
                ++pages;
                ++b.pages;
            }
        }
    }
    for (Bucket& b : hours)
        SetDenominators(table, b.goals, b.goalSessions, b.goalSessions);
    const double scale = AolScale(in.aolRatio);
    if (d.IsOff()) return out;
    if (days == 0) {
        // Averages over no day cannot be told; the run goes on with the other reports.
        out.failure = kHourlyOrderMessage;
        return out;
    }
    for (int h = 0; h < 24; ++h) {
        const Bucket& b = hours[static_cast<std::size_t>(h)];
        std::vector<unsigned char> row = table.NewRow(h + 1);
        int k = 0;
        for (const ResultTable::Column& c : table.columns) {
            unsigned char* cell = row.data() + c.offset;
            if (IsGoalFieldCode(c.code))
                PutTrafficGoalCell(cell, b.goals, k++, false);
            else if (c.code == fieldcode::kHour)
                le::PutI32(cell, h);
        }
        const std::vector<double> counts = {std::floor(static_cast<double>(b.visits) * scale),
                                            static_cast<double>(b.hits),
                                            static_cast<double>(b.pages),
                                            b.kiloBytes,
                                            b.returning,
                                            b.firstVisits};
        DeriveHourlyCells(table, row, counts, days);
        out.sums[h + 1] = counts;
        out.rows.push_back(std::move(row));
    }
    return out;
}

void DeriveHourlyCells(const ResultTable& table, std::vector<unsigned char>& row,
                       const std::vector<double>& counts, std::int64_t days) {
    if (counts.size() < 6 || days <= 0) return;
    const auto whole = [](double v) { return static_cast<std::int64_t>(std::llround(v)); };
    for (const ResultTable::Column& c : table.columns) {
        unsigned char* cell = row.data() + c.offset;
        switch (c.code) {
        case fieldcode::kHits:
            le::PutI32(cell, static_cast<std::int32_t>(RoundedQuotient(whole(counts[1]), days)));
            break;
        case fieldcode::kPagesAccessed:
            le::PutI32(cell, static_cast<std::int32_t>(RoundedQuotient(whole(counts[2]), days)));
            break;
        case fieldcode::kKiloBytes:
            le::PutF64(cell, counts[3] / static_cast<double>(days));
            break;
        case fieldcode::kVisits:
            le::PutI32(cell, static_cast<std::int32_t>(RoundedQuotient(whole(counts[0]), days)));
            break;
        case fieldcode::kReturningVisitor:
            PutReturningCell(cell, counts[4], counts[4] + counts[5]);
            break;
        default:
            break;
        }
    }
}

void DeriveAverageTimeCells(const ResultTable& table, std::vector<unsigned char>& row,
                            const std::vector<double>& counts, std::int64_t /*days*/) {
    if (counts.size() < 2) return;
    for (const ResultTable::Column& c : table.columns)
        if (c.code == fieldcode::kAvgTimeSession)
            PutAverageTimeCell(row.data() + c.offset, c.width,
                               static_cast<std::int64_t>(std::llround(counts[0])),
                               static_cast<std::int64_t>(std::llround(counts[1])));
}

ReportOutput BuildWeekdayReport(const ResultTable& table, const GlobalReportsDefinition& d,
                                const ReportRunInputs& in) {
    ReportOutput out;
    out.hasReferenceBlock = true;
    if (in.lastRecordTime == -1) return out;
    const std::vector<std::int32_t> ends = DayEnds(in.firstRecordTime, in.lastRecordTime);
    if (ends.empty()) return out;
    std::vector<int> bucketOf(ends.size());
    std::tm date;
    CalendarDate(in.firstRecordTime, date);
    int day = date.tm_mday, month = date.tm_mon, year = date.tm_year + 1900;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        bucketOf[i] = CivilWeekday(year, month + 1, day);
        NextDay(day, month, year);
    }
    std::vector<Bucket> weekdays = MakeBuckets(7, table, in);
    DayPass(table, d, in, ends, bucketOf, weekdays, nullptr).Run();
    for (Bucket& b : weekdays)
        SetDenominators(table, b.goals, b.goalSessions, b.firstVisitGoalSessions);

    const double scale = AolScale(in.aolRatio);
    RowSums sums;
    for (int w = 0; w < 7; ++w) {
        Bucket& b = weekdays[static_cast<std::size_t>(w)];
        b.timedVisits = 0; // the weekday rows take no durations
        b.timeSum = 0;
        const std::vector<std::int32_t>& sessions = b.SessionsInOrder();
        std::vector<std::int32_t> refs;
        refs.reserve(sessions.size());
        for (std::int32_t e : sessions)
            refs.push_back(in.SessionNumber(e));
        out.references[w + 1] = std::move(refs);
        std::vector<unsigned char> row = table.NewRow(w + 1);
        for (const ResultTable::Column& c : table.columns)
            if (c.code == fieldcode::kDayOfWeek)
                PutTextCell(row.data() + c.offset, c.width, kWeekdayNames[w]);
        FillCountCells(table, row, b, scale, sums);
        out.rows.push_back(std::move(row));
    }
    return out;
}

} // namespace quarn
