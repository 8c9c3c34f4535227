#include "output/RowHistoryChart.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "goals/ActionCombineActions.h"
#include "goals/ActionType.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "reports/TrafficReports.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"
#include "store/ReportFieldCode.h"
#include "util/Calendar.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

constexpr std::int32_t kEntryPagesCode = 7, kPaidSearchCode = 114, kCookieAcceptCode = 135;
constexpr std::int32_t kReferrerTypeCode = 6, kExternalReferrersCode = 4;
constexpr std::uint16_t kReturningFlag = 2, kPaidSearchFlag = 0x400, kPostFlag = 0x8;
constexpr std::int32_t kGoalBit = 0x2000, kFollowedGoalBit = 0x4000;
// The display network's hits on report 39: the first label of its ad-serving host.
constexpr std::string_view kAdServingLabel = "googleads.";
constexpr int kFileEntry = 14, kMaxFilesPerRecord = 2335;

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

// Goals checked on the stored session as a whole rather than on its hits.
bool IsSessionGoal(std::int32_t type) {
    switch (type) {
    case kActionRegisterUser:
    case kActionComeFromZone:
    case kActionVisitXNbPages:
    case kActionComingBack:
    case kActionAcceptCookies:
    case kActionMatchOS:
        return true;
    default:
        return false;
    }
}

bool IsHitGoal(std::int32_t type) {
    return type == kActionVisitPage || type == kActionVisitDirectory || type == kActionPostPage ||
           type == kActionPostToPage;
}

std::int32_t GoalType(const RowHistorySeries& series) {
    return series.goal && series.goal->evaluator ? series.goal->evaluator->Type() : kActionNone;
}

GoalCheckSession CheckedSession(const RowHistorySession& session) {
    GoalCheckSession checked;
    checked.cookieNumber = session.cookie;
    checked.userNumber = session.user;
    checked.address = static_cast<std::uint32_t>(session.address);
    checked.start = session.hits.empty() ? session.firstDate : session.hits.front().time;
    checked.pageCount = static_cast<std::int16_t>(session.pages);
    checked.addressFlags = session.flags;
    checked.osCode = session.os;
    return checked;
}

bool MeetsGoal(const Action& goal, const GoalCheckSession& session, RowGoalChecks& checks, int column) {
    ActionDef def;
    def.evaluator = goal.Clone();
    def.target_text = goal.Target();
    def.id = goal.Id();
    return VisitorMeetsGoal(checks.context, def, session, checks.counted, column);
}

// The members of a combined goal that are judged on the session as a whole get their result
// before its hits are shown to it, nested combined goals too.
void PresetSessionMembers(ActionCombineActions& combined, const GoalCheckSession& session,
                          RowGoalChecks* checks, int column) {
    for (std::size_t i = 0; i < combined.ChildCount(); ++i) {
        Action& child = combined.Child(i);
        if (child.Type() == kActionCombineActions)
            PresetSessionMembers(static_cast<ActionCombineActions&>(child), session, checks, column);
        else if (IsSessionGoal(child.Type()))
            combined.SetChildResult(i, checks != nullptr && MeetsGoal(child, session, *checks, column));
    }
}

// One goal series while a session is added: the session's verdict or its own evaluator.
struct GoalRun {
    std::unique_ptr<Action> clone;
    bool met = false;       // a goal judged on the session: it converts
    bool converted = false; // counted already
};

} // namespace

std::vector<RowHistorySeries> RowHistorySeriesOf(const GlobalReportsDefinition& definition,
                                                 const GoalState* goals) {
    std::vector<RowHistorySeries> series;
    const bool byFile =
        !definition.columns.empty() && definition.columns.front().fieldCode == fieldcode::kFiles;
    for (const FieldReportsDefinition& column : definition.columns) {
        std::optional<RowSeriesKind> kind;
        switch (column.fieldCode) {
        case fieldcode::kPagesAccessed:
            if (!byFile) kind = RowSeriesKind::Pages;
            break;
        case kEntryPagesCode:
            kind = RowSeriesKind::EntryPages;
            break;
        case fieldcode::kAvgPagesPerVisit:
            kind = RowSeriesKind::AvgPages;
            break;
        case fieldcode::kHits:
            kind = RowSeriesKind::Hits;
            break;
        case fieldcode::kVisits:
            kind = RowSeriesKind::Visits;
            break;
        case fieldcode::kReturningVisitor:
            kind = RowSeriesKind::Returning;
            break;
        case kPaidSearchCode:
            kind = RowSeriesKind::PaidSearch;
            break;
        case kCookieAcceptCode:
            kind = RowSeriesKind::CookieAccept;
            break;
        default:
            break;
        }
        const ActionDef* goal = nullptr;
        const bool followed = (column.fieldCode & kFollowedGoalBit) != 0;
        if (!kind && (column.fieldCode & kGoalBit) != 0 && goals != nullptr) {
            goal = goals->Find(column.fieldCode & ~(kGoalBit | kFollowedGoalBit));
            const std::int32_t type = goal && goal->evaluator ? goal->evaluator->Type() : kActionNone;
            if (IsSessionGoal(type) || IsHitGoal(type) || type == kActionCombineActions)
                kind = RowSeriesKind::Goal;
        }
        if (!kind) continue;
        if (series.size() == static_cast<std::size_t>(kMaxRowHistorySeries)) break;
        series.push_back({*kind, column.caption, goal, followed});
    }
    return series;
}

void AddRowHistorySession(RowHistoryDays& days, const std::vector<RowHistorySeries>& series,
                          const RowHistoryKey& key, const RowHistorySession& session, RowGoalChecks* goals) {
    if (session.address == -1) return;
    std::vector<RowHistoryHit> hits = session.hits;
    // Without a hit the session's first date dates one pass.
    const bool none = hits.empty();
    if (none) hits.push_back({session.firstDate, -1, {}, {}, false});

    const GoalCheckSession checked = CheckedSession(session);
    std::vector<GoalRun> runs(series.size());
    for (std::size_t s = 0; s < series.size(); ++s) {
        if (series[s].kind != RowSeriesKind::Goal) continue;
        const std::int32_t type = GoalType(series[s]);
        const int column = static_cast<int>(s);
        if (IsSessionGoal(type)) {
            runs[s].met = goals != nullptr &&
                          VisitorMeetsGoal(goals->context, *series[s].goal, checked, goals->counted, column);
        } else if (!none) {
            runs[s].clone = series[s].goal->evaluator->Clone();
            if (type == kActionCombineActions)
                PresetSessionMembers(static_cast<ActionCombineActions&>(*runs[s].clone), checked, goals,
                                     column);
        }
    }
    // The 4-bit number of the flag word (bits 5 to 8) comes with the session's phrase or word set.
    const std::int64_t keyCount = ((session.flags >> 5) & 0xF) + 1;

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
                    const bool counts =
                        series[s].kind == RowSeriesKind::Returning    ? (session.flags & kReturningFlag) != 0
                        : series[s].kind == RowSeriesKind::PaidSearch ? (session.flags & kPaidSearchFlag) != 0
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
            case RowSeriesKind::Goal: {
                GoalRun& run = runs[s];
                if (first) e.denominator += 1;
                bool now = first && run.met;
                if (run.clone && !run.converted) {
                    if (auto* combined = dynamic_cast<ActionCombineActions*>(run.clone.get())) {
                        combined->SetVisitorNumber(hit.post ? 1 : 0);
                        combined->SetVisitorKey(hit.referrer);
                    } else {
                        run.clone->SetReplayHit(hit.post, hit.referrer);
                    }
                    run.clone->Evaluate(hit.page.c_str());
                    now = run.clone->GetResult() >= 1;
                }
                if (now && !run.converted) {
                    run.converted = true;
                    e.numerator += 1;
                    e.sessions.push_back(session.id);
                }
                break;
            }
            default:
                if (key.firstColumn == fieldcode::kPhrase || key.firstColumn == fieldcode::kWordSet) {
                    const std::int32_t own =
                        key.firstColumn == fieldcode::kPhrase ? session.phrase : session.wordSet;
                    const std::int32_t row =
                        key.firstColumn == fieldcode::kPhrase ? key.phraseId : key.wordSetId;
                    if (first && row != -1 && own == row) e.count += keyCount;
                    break;
                }
                if (key.firstColumn == fieldcode::kCountry) {
                    if (first && session.country == key.text) {
                        if (series[s].kind == RowSeriesKind::Hits) e.count += session.hitCount;
                        if (series[s].kind == RowSeriesKind::Pages) e.count += session.pages;
                    }
                    break;
                }
                if (key.firstColumn == fieldcode::kFiles) {
                    if (first && series[s].kind == RowSeriesKind::Hits)
                        e.count += std::count(session.files.begin(), session.files.end(), key.text);
                    break;
                }
                if (none) break;
                if (key.firstColumn == fieldcode::kPages) {
                    if (hit.urlId == key.pageId) e.count += 1;
                } else if (key.firstColumn == kReferrerTypeCode) {
                    if (first) {
                        e.count += 1;
                        e.numerator += 1;
                    }
                } else if (key.firstColumn == kExternalReferrersCode) {
                    if (hit.referrer.empty()) break;
                    if (WithWww(hit.referrer) == key.text ||
                        (key.report == 39 && hit.referrer.find(kAdServingLabel) != std::string::npos))
                        e.count += 1;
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
    const bool imagesNoted =
        reportId != 7 && reportId != 18 && reportId != 19 && reportId != 21 && reportId != 39;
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
                if (series[s].kind == RowSeriesKind::Goal && e.numerator > 0.001)
                    value = series[s].goal && series[s].goal->b_percent ? value * 100 : e.numerator;
            }
            data.values.push_back(value);
        }
        const auto [lo, hi] = std::minmax_element(data.values.begin(), data.values.end());
        std::string caption = series[s].caption;
        RemoveEscapedLineBreak(caption);
        if (imagesNoted && caption.rfind("Nb Hits", 0) == 0) caption += "(including images)";
        char range[96];
        std::snprintf(range, sizeof range,
                      IsCountSeries(series[s].kind) ? ": max=%.0f, min =%.0f" : ": max=%.2f, min =%.2f", *hi,
                      *lo);
        data.label = caption + range;
        NormalizeToPercentOfRange(data.values.data(), data.values.size());
        chart.datasets.push_back(std::move(data));
    }
    for (std::size_t j = 0; j < labels.size(); ++j)
        chart.xLabels.push_back(std::to_string(j));
    chart.dayClickPathIds.assign(labels.size(), {});
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const auto found = days.find(labels[j]);
        if (found == days.end()) continue;
        for (const RowDayEntry& e : found->second)
            chart.dayClickPathIds[j].insert(chart.dayClickPathIds[j].end(), e.sessions.begin(),
                                            e.sessions.end());
    }
    chart.drawable = true;
    return chart;
}

namespace {

// The page id of every file hit of the store, by its position in TABLE_FILES_LIST.
std::vector<std::int32_t> ReadFilePageIds(DBInterface& db, const std::filesystem::path& store) {
    std::vector<std::int32_t> ids;
    FieldList fields;
    if (db.getFieldsFromTable(store, kFilesListTable, fields) != 0 || fields.size() < 2) return ids;
    DBResultSet records(fields);
    if (db.select(store, kFilesListTable, records.getRecordSize(), records) < 0) return ids;
    const int width = records.getFieldWidth(1);
    for (bool more = records.moveFirst(); more; more = records.moveNext()) {
        int offset = 0;
        if (!records.getFieldOffset(offset, 1)) break;
        const unsigned char* entries = records.getCurrentRecord() + offset;
        const std::int32_t count = le::GetI32(entries);
        // A count the record cannot hold ends the list: the positions after it are unknown.
        if (count < 0 || count > kMaxFilesPerRecord || 4 + kFileEntry * count > width) break;
        for (std::int32_t k = 0; k < count; ++k)
            ids.push_back(le::GetI32(entries + 4 + kFileEntry * k + 4));
    }
    return ids;
}

} // namespace

std::optional<std::vector<RowHistorySession>>
ReadRowHistorySessions(const std::filesystem::path& clickPathStore, const std::vector<std::int32_t>& ids,
                       const std::function<bool()>& cancelled, const AddressCountry& country,
                       bool withFiles) {
    DBInterface db;
    if (db.openDatabase(clickPathStore) < 0) return std::nullopt;
    FieldList master, detail;
    if (db.getFieldsFromTable(clickPathStore, kClickPathMasterTable, master) != 0 || master.size() < 19 ||
        db.getFieldsFromTable(clickPathStore, kClickPathDetailTable, detail) != 0 || detail.size() < 11) {
        db.closeDatabase(clickPathStore);
        return std::vector<RowHistorySession>{};
    }
    std::map<std::int32_t, std::string> referrers, pages;
    LoadShortReferersById(clickPathStore, referrers);
    ReadNumberedTexts(clickPathStore, kPagesTable, [&](std::int32_t number, std::string_view text) {
        pages.emplace(number, std::string(text));
    });
    db.selectDatabase(clickPathStore);
    const std::vector<std::int32_t> filePages =
        withFiles ? ReadFilePageIds(db, clickPathStore) : std::vector<std::int32_t>();
    std::vector<RowHistorySession> sessions;
    for (std::int32_t id : ids) {
        if (cancelled && cancelled()) break;
        if (id == -1) continue;
        DBResultSet record(master);
        if (db.selectFromIndex(clickPathStore, kClickPathMasterTable, record, &id, 1, true) <= 0 ||
            !record.moveFirst())
            continue;
        RowHistorySession s;
        s.id = id;
        s.cookie = record.getLong(3);
        s.user = record.getLong(4);
        s.address = record.getLong(5);
        s.firstDate = record.getLong(8);
        // NB_PAGES and IS_SPIDER are 2-byte fields in the store the run writes.
        s.pages = record.getInteger(9);
        s.flags = static_cast<std::uint16_t>(record.getInteger(10));
        s.phrase = record.getLong(12);
        s.wordSet = record.getLong(13);
        s.hitCount = record.getLong(18);
        if (master.size() > 20) s.os = static_cast<std::int16_t>(record.getLong(20));
        if (country) s.country = country(static_cast<std::uint32_t>(s.address), s.flags);
        const std::int32_t firstFile = record.getLong(6), lastFile = record.getLong(7);
        for (std::int32_t n = std::max(firstFile, 0); firstFile != -1 && n < lastFile; ++n) {
            if (static_cast<std::size_t>(n) >= filePages.size()) break;
            const auto name = pages.find(filePages[static_cast<std::size_t>(n)]);
            if (name != pages.end()) s.files.push_back(name->second);
        }
        DBResultSet hits(detail);
        if (db.selectFromIndex(clickPathStore, kClickPathDetailTable, hits, &id, 1, true) < 0) continue;
        for (bool more = hits.moveFirst(); more; more = hits.moveNext()) {
            RowHistoryHit hit;
            hit.urlId = hits.getLong(4);
            hit.time = hits.getLong(5);
            hit.post = (static_cast<std::uint16_t>(hits.getInteger(7)) & kPostFlag) != 0;
            const auto ref = referrers.find(hits.getLong(10));
            if (ref != referrers.end()) hit.referrer = ref->second;
            const auto page = pages.find(hit.urlId);
            if (page != pages.end()) hit.page = page->second;
            s.hits.push_back(std::move(hit));
        }
        sessions.push_back(std::move(s));
    }
    db.closeDatabase(clickPathStore);
    return sessions;
}

std::int32_t FindNumberedText(const std::filesystem::path& clickPathStore, const LookupTableLayout& layout,
                              std::string_view text) {
    std::int32_t found = -1;
    ReadNumberedTexts(clickPathStore, layout, [&](std::int32_t number, std::string_view stored) {
        if (found == -1 && stored == text) found = number;
    });
    return found;
}

} // namespace quarn
