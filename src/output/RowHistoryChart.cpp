#include "output/RowHistoryChart.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "reports/GlobalReports.h"
#include "reports/TrafficReports.h"
#include "store/Calendar.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"
#include "store/ReportFieldCode.h"
#include "store/UrlFunctions.h"

namespace quarn {

namespace {

constexpr std::int32_t kEntryPagesCode = 7, kPaidSearchCode = 114, kCookieAcceptCode = 135;
constexpr std::int32_t kReferrerTypeCode = 6, kExternalReferrersCode = 4;
constexpr std::uint16_t kReturningFlag = 2, kPaidSearchFlag = 0x400;

std::string DayLabel(int year, int month, int day) {
    char text[40];
    std::snprintf(text, sizeof text, "[%d/%02d/%02d]", year, month, day);
    return text;
}

std::optional<std::string> DayLabelOf(std::int32_t time) {
    std::tm date{};
    if (!SecondsToDate(time, date)) return std::nullopt;
    return DayLabel(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

bool IsHitSeries(RowSeriesKind kind) {
    return kind == RowSeriesKind::Hits || kind == RowSeriesKind::Pages || kind == RowSeriesKind::EntryPages;
}

bool IsCountSeries(RowSeriesKind kind) { return IsHitSeries(kind) || kind == RowSeriesKind::Visits; }

std::string WithWww(const std::string& host) { return host.rfind("www.", 0) == 0 ? host : "www." + host; }

} // namespace

std::vector<RowHistorySeries> RowHistorySeriesOf(const GlobalReportsDefinition& definition) {
    std::vector<RowHistorySeries> series;
    const bool byFile = !definition.columns.empty() && definition.columns.front().fieldCode == fieldcode::kFiles;
    for (const FieldReportsDefinition& column : definition.columns) {
        std::optional<RowSeriesKind> kind;
        switch (column.fieldCode) {
        case fieldcode::kPagesAccessed: if (!byFile) kind = RowSeriesKind::Pages; break;
        case kEntryPagesCode: kind = RowSeriesKind::EntryPages; break;
        case fieldcode::kAvgPagesPerVisit: kind = RowSeriesKind::AvgPages; break;
        case fieldcode::kHits: kind = RowSeriesKind::Hits; break;
        case fieldcode::kVisits: kind = RowSeriesKind::Visits; break;
        case fieldcode::kReturningVisitor: kind = RowSeriesKind::Returning; break;
        case kPaidSearchCode: kind = RowSeriesKind::PaidSearch; break;
        case kCookieAcceptCode: kind = RowSeriesKind::CookieAccept; break;
        default: break;
        }
        if (!kind) continue;
        if (series.size() == static_cast<std::size_t>(kMaxRowHistorySeries)) break;
        series.push_back({*kind, column.caption});
    }
    return series;
}

void AddRowHistorySession(RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                          const RowHistoryKey& key, const RowHistorySession& session) {
    if (session.address == -1) return;
    std::vector<RowHistoryHit> hits = session.hits;
    // Without a hit the session's first date dates one pass.
    const bool none = hits.empty();
    if (none) hits.push_back({session.firstDate, -1, {}});
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const RowHistoryHit& hit = hits[h];
        const auto label = DayLabelOf(hit.time);
        if (!label) continue;
        std::vector<RowDayEntry>& entries = days[*label];
        entries.resize(series.size());
        const bool first = h == 0;
        for (std::size_t s = 0; s < series.size(); ++s) {
            RowDayEntry& e = entries[s];
            switch (series[s].kind) {
            case RowSeriesKind::Returning:
            case RowSeriesKind::PaidSearch:
            case RowSeriesKind::CookieAccept:
                if (first) {
                    const bool counts = series[s].kind == RowSeriesKind::Returning ? (session.flags & kReturningFlag) != 0
                                        : series[s].kind == RowSeriesKind::PaidSearch
                                            ? (session.flags & kPaidSearchFlag) != 0
                                            : session.cookie != 0;
                    e.denominator += 1;
                    if (counts) {
                        e.numerator += 100;
                        e.sessions.push_back(session.id);
                    }
                }
                break;
            case RowSeriesKind::AvgPages:
                if (first) {
                    e.numerator += session.pages;
                    e.denominator += 1;
                }
                break;
            case RowSeriesKind::Visits:
                if (first) {
                    e.count += 1;
                    e.numerator += 1;
                }
                break;
            default:
                if (none) break;
                if (key.firstColumn == fieldcode::kPages) {
                    if (hit.urlId == key.pageId) e.count += 1;
                } else if (key.firstColumn == kReferrerTypeCode) {
                    if (first) {
                        e.count += 1;
                        e.numerator += 1;
                    }
                } else if (key.firstColumn == kExternalReferrersCode) {
                    if (!hit.referrer.empty() && WithWww(hit.referrer) == key.text) e.count += 1;
                }
                break;
            }
        }
    }
}

DailyHistoryChart MakeRowHistoryChart(const RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                                      const std::string& title, std::int32_t reportId) {
    DailyHistoryChart chart;
    chart.title = title;
    std::vector<std::string> labels;
    if (!days.empty()) {
        int year = 0, month = 0, day = 0;
        std::sscanf(days.begin()->first.c_str(), "[%d/%d/%d]", &year, &month, &day);
        chart.startYear = year;
        chart.startMonth = month;
        chart.startDay = day;
        int month0 = month - 1;
        const std::string& last = days.rbegin()->first;
        // A bounded walk: a label the calendar never reaches ends it.
        for (int guard = 0; guard < 366 * 30; ++guard) {
            labels.push_back(DayLabel(year, month0 + 1, day));
            if (labels.back() >= last) break;
            NextDay(day, month0, year);
        }
    }
    if (labels.size() < 2) {
        chart.message = kTwoPointsNeededMessage;
        return chart;
    }
    const bool imagesNoted = reportId != 7 && reportId != 18 && reportId != 19 && reportId != 21 && reportId != 39;
    for (std::size_t s = 0; s < series.size(); ++s) {
        HistoryDataset data;
        for (const std::string& label : labels) {
            const auto found = days.find(label);
            double value = 0;
            if (found != days.end() && s < found->second.size()) {
                const RowDayEntry& e = found->second[s];
                value = e.numerator > 0.001 ? (e.denominator > 0.001 ? e.numerator / e.denominator
                                                                     : static_cast<double>(e.count))
                                            : static_cast<double>(e.count);
            }
            data.values.push_back(value);
        }
        const auto [lo, hi] = std::minmax_element(data.values.begin(), data.values.end());
        std::string caption = series[s].caption;
        RemoveEscapedLineBreak(caption);
        if (imagesNoted && caption.rfind("Nb Hits", 0) == 0) caption += "(including images)";
        char range[96];
        std::snprintf(range, sizeof range,
                      IsCountSeries(series[s].kind) ? ": max=%.0f, min =%.0f" : ": max=%.2f, min =%.2f", *hi, *lo);
        data.label = caption + range;
        NormalizeToPercentOfRange(data.values.data(), data.values.size());
        chart.datasets.push_back(std::move(data));
    }
    for (std::size_t j = 0; j < labels.size(); ++j) chart.xLabels.push_back(std::to_string(j));
    chart.dayClickPathIds.assign(labels.size(), {});
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const auto found = days.find(labels[j]);
        if (found == days.end()) continue;
        for (const RowDayEntry& e : found->second)
            chart.dayClickPathIds[j].insert(chart.dayClickPathIds[j].end(), e.sessions.begin(), e.sessions.end());
    }
    chart.drawable = true;
    return chart;
}

std::optional<std::vector<RowHistorySession>> ReadRowHistorySessions(const std::filesystem::path& clickPathStore,
                                                                     const std::vector<std::int32_t>& ids,
                                                                     const std::function<bool()>& cancelled) {
    DBInterface db;
    if (db.openDatabase(clickPathStore) < 0) return std::nullopt;
    FieldList master, detail;
    if (db.getFieldsFromTable(clickPathStore, kClickPathMasterTable, master) != 0 || master.size() < 19 ||
        db.getFieldsFromTable(clickPathStore, kClickPathDetailTable, detail) != 0 || detail.size() < 11) {
        db.closeDatabase(clickPathStore);
        return std::vector<RowHistorySession>{};
    }
    std::map<std::int32_t, std::string> referrers;
    LoadShortReferersById(clickPathStore, referrers);
    db.selectDatabase(clickPathStore);
    std::vector<RowHistorySession> sessions;
    for (std::int32_t id : ids) {
        if (cancelled && cancelled()) break;
        if (id == -1) continue;
        DBResultSet record(master);
        if (db.selectFromIndex(clickPathStore, kClickPathMasterTable, record, &id, 1, true) <= 0 || !record.moveFirst())
            continue;
        RowHistorySession s;
        s.id = id;
        s.cookie = record.getLong(3);
        s.address = record.getLong(5);
        s.firstDate = record.getLong(8);
        s.pages = record.getLong(9);
        s.flags = static_cast<std::uint16_t>(record.getLong(10));
        DBResultSet hits(detail);
        if (db.selectFromIndex(clickPathStore, kClickPathDetailTable, hits, &id, 1, true) < 0) continue;
        for (bool more = hits.moveFirst(); more; more = hits.moveNext()) {
            RowHistoryHit hit;
            hit.urlId = hits.getLong(4);
            hit.time = hits.getLong(5);
            const auto ref = referrers.find(hits.getLong(10));
            if (ref != referrers.end()) hit.referrer = ref->second;
            s.hits.push_back(std::move(hit));
        }
        sessions.push_back(std::move(s));
    }
    db.closeDatabase(clickPathStore);
    return sessions;
}

} // namespace quarn
