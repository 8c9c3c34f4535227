#include "output/TrafficCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "output/ChartCells.h"
#include "reports/TrafficReports.h"
#include "store/ReportFieldCode.h"
#include "store/UrlFunctions.h"

namespace quarn {

namespace {

constexpr int kCodePages = 0;
constexpr int kCodeKiloBytes = 78;
constexpr int kCodeHits = 79;
constexpr int kCodeHour = 82;
constexpr std::size_t kMaxSeriesCaption = 38;
constexpr std::size_t kMaxHistoryColumns = 10;
constexpr float kHourlyNoteAt = 20.0f;
constexpr float kDailyNoteAt = 60.0f;
constexpr const char* kTotalRow = "Total";

// The definition's columns with the field each one reads (code -1 reads none).
struct FieldColumn {
    int code = -1;
    int field = 0;
    const FieldReportsDefinition* column = nullptr;
};
std::vector<FieldColumn> FieldColumns(const std::vector<FieldReportsDefinition>& columns) {
    std::vector<FieldColumn> out;
    int field = 1;
    for (const auto& c : columns) {
        if (c.fieldCode == kNoReportField) continue;
        out.push_back({c.fieldCode, field++, &c});
    }
    return out;
}

bool IsTrafficSeries(int code) { return code == kCodeHits || code == kCodeKiloBytes || code == kCodePages; }

std::string Period(const ChartPeriod& p) { return "from " + p.first + " to " + p.last; }

// The kilobytes are drawn with a total of a quarter of the hits total, whatever their unit.
void ScaleKiloBytes(std::vector<float>& kb, double hitsTotal, double kbTotal) {
    const double ratio = hitsTotal == 0.0 ? 1.0 : kbTotal / hitsTotal;
    if (ratio == 0.0) return; // no kilobytes: nothing to scale
    for (float& v : kb) v = static_cast<float>(v / (ratio * 4.0));
}

void AddNotes(ChartGif& chart, const std::vector<std::string>& names, float firstAt) {
    const float last = chart.labels.empty() ? 0.0f : static_cast<float>(chart.labels.size() - 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        chart.notes.push_back({std::min(firstAt, last), kChartSeriesColours[i], names[i]});
}

// Holds the table's records read from the store.
struct StoreTable {
    FieldList fields;
    std::unique_ptr<DBResultSet> rows;
};
bool ReadTable(DBInterface& store, const StorePath& path, std::string_view table, StoreTable& out) {
    if (store.getFieldsFromTable(path, table, out.fields) != 0 || out.fields.empty()) return false;
    out.rows = std::make_unique<DBResultSet>(out.fields);
    if (store.select(path, table, out.rows->getRecordSize(), *out.rows) != 0) return false;
    return true;
}

bool Draw(const ChartGif& chart, const std::filesystem::path& picture) {
    if (chart.series.empty() || chart.labels.empty()) return false;
    WriteChartGif(chart, picture);
    return true;
}

} // namespace

ChartGif MakeHourlyTrafficChart(const ChartTable& table, const ChartPeriod& period) {
    ChartGif chart;
    chart.width = kHourlyChartWidth;
    chart.height = kHourlyChartHeight;
    chart.stacking = kStackBeside;
    chart.chartType = kChartBar;
    chart.title = "Traffic Per Hour\n";
    chart.subtitle = Period(period);
    chart.xTitle = "Time (hour)";
    chart.axisFontSize = kFontMedBold;
    chart.noteFontSize = kFontMedBold;
    for (int h = 0; h < 24; ++h) chart.labels.push_back(std::to_string(h));

    DBResultSet& rows = *table.rows;
    const auto columns = FieldColumns(*table.columns);
    if (rows.getCount() == 0) return chart;
    if (columns.empty() || columns.front().code != kCodeHour)
        throw ChartError("the hourly chart needs the hour as the report's first column");

    std::vector<FieldColumn> drawn;
    std::vector<std::string> names;
    for (const auto& c : columns)
        if (c.field > 1 && IsTrafficSeries(c.code) && drawn.size() < kMaxChartSeries) {
            drawn.push_back(c);
            names.push_back(c.column->caption.substr(0, kMaxSeriesCaption));
        }
    chart.series.assign(drawn.size(), std::vector<float>(24, 0.0f));
    for (bool more = rows.moveFirst(); more; more = rows.moveNext()) {
        const std::int32_t h = rows.getLong(1);
        if (h < 0 || h > 23) continue; // not an hour: no bar of its own
        for (std::size_t s = 0; s < drawn.size(); ++s)
            chart.series[s][static_cast<std::size_t>(h)] = static_cast<float>(CellNumber(rows, drawn[s].field));
    }
    double hits = 0, kb = 0;
    for (std::size_t s = 0; s < drawn.size(); ++s) {
        double sum = 0;
        for (float v : chart.series[s]) sum += v;
        if (drawn[s].code == kCodeHits) hits += sum;
        if (drawn[s].code == kCodeKiloBytes) kb += sum;
    }
    for (std::size_t s = 0; s < drawn.size(); ++s)
        if (drawn[s].code == kCodeKiloBytes) ScaleKiloBytes(chart.series[s], hits, kb);
    AddNotes(chart, names, kHourlyNoteAt);
    return chart;
}

ChartGif MakeDailyTrafficChart(const ChartTable& table, const ChartPeriod& period, int dayCount) {
    ChartGif chart;
    chart.width = kDailyChartWidth;
    chart.height = kDailyChartHeight;
    chart.stacking = kStackBeside;
    chart.chartType = kChartLine;
    chart.title = "Traffic Per Day\n";
    chart.subtitle = Period(period);
    chart.xTitle = "Day (dd/mm)";
    chart.axisFontSize = kFontMedBold;
    chart.noteFontSize = kFontMedBold;

    DBResultSet& rows = *table.rows;
    std::vector<FieldColumn> drawn;
    std::vector<std::string> names;
    for (const auto& c : FieldColumns(*table.columns)) {
        if (c.field == 1 || !IsTrafficSeries(c.code) || drawn.size() >= kMaxChartSeries) continue;
        drawn.push_back(c);
        names.push_back(c.code == kCodeHits ? "Nb Hits" : c.code == kCodeKiloBytes ? "Kb" : "Nb Pages");
    }
    // Days sort from the oldest by their "YYYY/MM/DD" text.
    std::map<std::string, std::vector<float>> days;
    for (bool more = rows.moveFirst(); more; more = rows.moveNext()) {
        std::string day = rows.getText(1);
        if (day == kTotalRow) continue;
        std::vector<float> values;
        for (const auto& c : drawn) values.push_back(static_cast<float>(CellNumber(rows, c.field)));
        days[std::move(day)] = std::move(values);
    }
    const std::size_t keep = dayCount < 0 ? 0 : std::min(days.size(), static_cast<std::size_t>(dayCount));
    auto first = days.begin();
    std::advance(first, static_cast<std::ptrdiff_t>(days.size() - keep));
    chart.series.assign(drawn.size(), {});
    double hits = 0, kb = 0;
    for (auto it = first; it != days.end(); ++it) {
        // "2009/03/07" is labelled 07/03.
        const std::string& key = it->first;
        const std::string rest = key.size() > 5 ? key.substr(5) : std::string();
        const std::size_t slash = rest.find('/');
        const std::string month = rest.substr(0, slash);
        const std::string day = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        chart.labels.push_back(day + "/" + month);
        for (std::size_t s = 0; s < drawn.size(); ++s) {
            chart.series[s].push_back(it->second[s]);
            if (drawn[s].code == kCodeHits) hits += it->second[s];
            if (drawn[s].code == kCodeKiloBytes) kb += it->second[s];
        }
    }
    for (std::size_t s = 0; s < drawn.size(); ++s)
        if (drawn[s].code == kCodeKiloBytes) ScaleKiloBytes(chart.series[s], hits, kb);
    if (drawn.empty()) chart.series.clear();
    AddNotes(chart, names, kDailyNoteAt);
    return chart;
}

bool BuildHourlyTrafficChart(DBInterface& store, const StorePath& storePath, std::string_view table,
                             const std::filesystem::path& picture,
                             const std::vector<FieldReportsDefinition>& columns, const ChartPeriod& period) {
    StoreTable t;
    if (!ReadTable(store, storePath, table, t)) return false;
    return Draw(MakeHourlyTrafficChart({t.rows.get(), &columns}, period), picture);
}

bool BuildDailyTrafficChart(DBInterface& store, const StorePath& storePath, std::string_view table,
                            const std::filesystem::path& picture,
                            const std::vector<FieldReportsDefinition>& columns, const ChartPeriod& period,
                            int dayCount) {
    StoreTable t;
    if (!ReadTable(store, storePath, table, t)) return false;
    return Draw(MakeDailyTrafficChart({t.rows.get(), &columns}, period, dayCount), picture);
}

void NormalizeToPercentOfRange(double* values, std::size_t count) {
    if (count == 0) return;
    const auto [lo, hi] = std::minmax_element(values, values + count);
    const double smallest = *lo, largest = *hi;
    if (std::fabs(largest) <= 0.001) return;
    const double range = largest - smallest;
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::fabs(range) <= 0.001 ? 0.0 : (values[i] - smallest) * 100.0 / range;
}

namespace {

std::string DayText(int year, int month0, int day) {
    char text[32];
    std::snprintf(text, sizeof text, "%4.4d/%2.2d/%2.2d", year + 1900, month0 + 1, day);
    return text;
}

bool ParseDay(const std::string& text, int& year, int& month, int& day) {
    return std::sscanf(text.c_str(), "%d/%d/%d", &year, &month, &day) == 3 && month >= 1 && month <= 12 &&
           day >= 1 && day <= 31 && year >= 1900 && year < 2200;
}

} // namespace

DailyHistoryChart MakeDailyHistoryChart(const ChartTable& table, const GlobalReportsDefinition& definition,
                                        const GoalState& goals, const DayClickPathIds& clickPathIds) {
    DailyHistoryChart chart;
    chart.title = definition.title;
    DBResultSet& rows = *table.rows;
    std::vector<FieldColumn> data;
    for (const auto& c : FieldColumns(*table.columns))
        if (c.field >= 2 && c.field < rows.getNbFields() && data.size() < kMaxHistoryColumns) data.push_back(c);

    // The span of days, earliest and latest as (year, month, day).
    bool any = false;
    std::tuple<int, int, int> earliest{}, latest{};
    for (bool more = rows.moveFirst(); more; more = rows.moveNext()) {
        int y, m, d;
        const std::string text = rows.getText(1);
        if (text == kTotalRow || !ParseDay(text, y, m, d)) continue;
        const std::tuple<int, int, int> date{y, m, d};
        if (!any || date < earliest) earliest = date;
        if (!any || date > latest) latest = date;
        any = true;
    }
    std::map<std::string, std::size_t> dayIndex;
    if (any) {
        int year = std::get<0>(earliest) - 1900, month = std::get<1>(earliest) - 1, day = std::get<2>(earliest);
        const std::string last = DayText(std::get<0>(latest) - 1900, std::get<1>(latest) - 1, std::get<2>(latest));
        // A bounded walk: a day text that the calendar step never reaches ends it.
        for (int guard = 0; guard < 366 * 300; ++guard) {
            const std::string text = DayText(year, month, day);
            dayIndex.emplace(text, dayIndex.size());
            if (text >= last) break;
            NextDay(day, month, year);
        }
    }
    const std::size_t dayCount = dayIndex.size();
    if (dayCount < 2) {
        chart.message = kTwoPointsNeededMessage;
        return chart;
    }

    std::vector<std::vector<double>> values(data.size(), std::vector<double>(dayCount, 0.0));
    std::vector<bool> decimal(data.size(), false);
    chart.dayClickPathIds.assign(dayCount, {});
    for (bool more = rows.moveFirst(); more; more = rows.moveNext()) {
        const std::string text = rows.getText(1);
        const auto found = dayIndex.find(text);
        if (text == kTotalRow || found == dayIndex.end()) continue;
        const std::size_t i = found->second;
        if (clickPathIds) chart.dayClickPathIds[i] = clickPathIds(text);
        for (std::size_t k = 0; k < data.size(); ++k) {
            const int field = data[k].field;
            const int type = rows.getFieldType(field);
            if (!IsTextFieldType(static_cast<std::uint8_t>(type))) {
                values[k][i] = CellNumber(rows, field);
                if (type == FT_DOUBLE) decimal[k] = true;
                continue;
            }
            const ActionDef* goal = IsGoalFieldCode(data[k].code) ? goals.Find(GoalIdOfCode(data[k].code)) : nullptr;
            if (goal && !goal->b_percent) {
                // A count: the rate of the row's denominator, half up.
                const double count = GoalCellCount(rows, field) * CellNumber(rows, field) / 100.0;
                values[k][i] = std::floor(count + 0.5);
            } else {
                values[k][i] = CellNumber(rows, field);
                decimal[k] = true;
            }
        }
    }

    for (std::size_t k = 0; k < data.size(); ++k) {
        double mx = -100000.0, mn = 5e12;
        for (double v : values[k]) {
            mx = std::max(mx, v);
            mn = std::min(mn, v);
        }
        std::string caption = data[k].column->caption;
        RemoveEscapedLineBreak(caption);
        if (caption == "Nb Hits") caption += "(including images)";
        char range[96];
        std::snprintf(range, sizeof range, decimal[k] ? ": max=%.2f, min =%.2f" : ": max=%.0f, min =%.0f", mx, mn);
        HistoryDataset set;
        set.label = caption + range;
        set.values = values[k];
        NormalizeToPercentOfRange(set.values.data(), set.values.size());
        chart.datasets.push_back(std::move(set));
    }
    for (std::size_t j = 0; j < dayCount; ++j) chart.xLabels.push_back(std::to_string(j));
    chart.startYear = std::get<0>(earliest);
    chart.startMonth = std::get<1>(earliest);
    chart.startDay = std::get<2>(earliest);
    chart.drawable = true;
    return chart;
}

DailyHistoryChart ShowDailyHistoryChart(DBInterface& store, const StorePath& storePath, std::string_view table,
                                        const GlobalReportsDefinition& definition, const GoalState& goals,
                                        const DayClickPathIds& clickPathIds) {
    StoreTable t;
    if (!ReadTable(store, storePath, table, t)) return {};
    return MakeDailyHistoryChart({t.rows.get(), &definition.columns}, definition, goals, clickPathIds);
}

} // namespace quarn
