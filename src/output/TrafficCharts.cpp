#include "output/TrafficCharts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

#include "reports/ResultTables.h"
#include "reports/TrafficReports.h"
#include "store/ReportFieldCode.h"
#include "util/UrlFunctions.h"

namespace quarn {

namespace {

using fieldcode::kHits;
using fieldcode::kHour;
using fieldcode::kKiloBytes;
using fieldcode::kPagesAccessed;
constexpr std::size_t kMaxSeriesCaption = 38;
constexpr std::size_t kMaxHistoryColumns = 10;
constexpr float kHourlyNoteAt = 20.0f;
constexpr float kDailyNoteAt = 60.0f;
constexpr const char* kTotalRow = "Total";

bool IsTrafficSeries(int code) { return code == kHits || code == kKiloBytes || code == kPagesAccessed; }

std::string Period(const ChartPeriod& p) { return "from " + p.first + " to " + p.last; }

// A cell as a number: integers and doubles as stored, a text by the number at its start.
double CellNumber(const ResultRows& rows, std::size_t r, std::size_t c) {
    const ResultCell cell = rows.Cell(r, c);
    switch (cell.kind) {
    case CellKind::Integer:
    case CellKind::DateTime:
    case CellKind::Code:
    case CellKind::ClickPathRef:
    case CellKind::Hidden:
        return static_cast<double>(cell.number);
    case CellKind::Real:
        return cell.real;
    case CellKind::Text:
    case CellKind::CountedText:
    case CellKind::Goal:
        return std::strtod(cell.text.c_str(), nullptr);
    case CellKind::Missing:
    case CellKind::Percent:
        break;
    }
    return 0.0;
}

// The first column with a stored cell: the report's key.
std::optional<std::size_t> KeyColumn(const ResultReader& reader) {
    const auto& columns = reader.Columns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].field >= 1) return c;
    return std::nullopt;
}

// The drawn traffic columns after the key, in column order.
std::vector<std::size_t> SeriesColumns(const ResultReader& reader, std::size_t key) {
    std::vector<std::size_t> out;
    const auto& columns = reader.Columns();
    for (std::size_t c = key + 1; c < columns.size() && out.size() < kMaxChartSeries; ++c)
        if (columns[c].field >= 1 && IsTrafficSeries(columns[c].code)) out.push_back(c);
    return out;
}

// The kilobytes are drawn with a total of a quarter of the hits total, whatever their unit.
void ScaleKiloBytes(ChartGif& chart, const std::vector<int>& codes) {
    double hits = 0, kb = 0;
    for (std::size_t s = 0; s < codes.size(); ++s)
        for (float v : chart.series[s]) {
            if (codes[s] == kHits) hits += v;
            if (codes[s] == kKiloBytes) kb += v;
        }
    const double ratio = hits == 0.0 ? 1.0 : kb / hits;
    if (ratio == 0.0) return; // no kilobytes: nothing to scale
    for (std::size_t s = 0; s < codes.size(); ++s)
        if (codes[s] == kKiloBytes)
            for (float& v : chart.series[s])
                v = static_cast<float>(v / (ratio * 4.0));
}

void AddNotes(ChartGif& chart, const std::vector<std::string>& names, float firstAt) {
    // The library places a note only on a point of the chart.
    const float last = chart.labels.empty() ? 0.0f : static_cast<float>(chart.labels.size() - 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        chart.notes.push_back({std::min(firstAt, last), kChartSeriesColours[i], names[i]});
}

bool Draw(const ChartGif& chart, const std::filesystem::path& picture) {
    if (chart.series.empty() || chart.labels.empty()) return false;
    WriteChartGif(chart, picture);
    return true;
}

ChartGif TrafficChart(int width, int height, int type, const char* title, const ChartPeriod& period,
                      const char* xTitle) {
    ChartGif chart;
    chart.width = width;
    chart.height = height;
    chart.stacking = kStackBeside;
    chart.chartType = type;
    chart.title = title;
    chart.subtitle = Period(period);
    chart.xTitle = xTitle;
    chart.axisFontSize = kFontMedBold;
    chart.noteFontSize = kFontMedBold;
    return chart;
}

} // namespace

ChartGif MakeHourlyTrafficChart(const ChartTable& table, const ChartPeriod& period) {
    ChartGif chart = TrafficChart(kHourlyChartWidth, kHourlyChartHeight, kChartBar, "Traffic Per Hour\n",
                                  period, "Time (hour)");
    for (int h = 0; h < 24; ++h)
        chart.labels.push_back(std::to_string(h));
    const ResultReader& reader = *table.reader;
    const ResultRows& rows = *table.rows;
    if (rows.empty()) return chart;
    const auto key = KeyColumn(reader);
    if (!key || reader.Columns()[*key].code != kHour)
        throw ChartError("the hourly chart needs the hour as the report's first column");
    const std::vector<std::size_t> drawn = SeriesColumns(reader, *key);
    std::vector<int> codes;
    std::vector<std::string> names;
    for (std::size_t c : drawn) {
        codes.push_back(reader.Columns()[c].code);
        names.push_back(reader.Columns()[c].caption.substr(0, kMaxSeriesCaption));
    }
    chart.series.assign(drawn.size(), std::vector<float>(24, 0.0f));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::int64_t h = rows.Number(r, *key);
        if (h < 0 || h > 23) continue; // not an hour: no bar of its own
        for (std::size_t s = 0; s < drawn.size(); ++s)
            chart.series[s][static_cast<std::size_t>(h)] = static_cast<float>(CellNumber(rows, r, drawn[s]));
    }
    ScaleKiloBytes(chart, codes);
    AddNotes(chart, names, kHourlyNoteAt);
    return chart;
}

ChartGif MakeDailyTrafficChart(const ChartTable& table, const ChartPeriod& period, int dayCount) {
    ChartGif chart = TrafficChart(kDailyChartWidth, kDailyChartHeight, kChartLine, "Traffic Per Day\n",
                                  period, "Day (dd/mm)");
    const ResultReader& reader = *table.reader;
    const ResultRows& rows = *table.rows;
    const auto key = KeyColumn(reader);
    if (!key) return chart;
    const std::vector<std::size_t> drawn = SeriesColumns(reader, *key);
    std::vector<int> codes;
    std::vector<std::string> names;
    for (std::size_t c : drawn) {
        const int code = reader.Columns()[c].code;
        codes.push_back(code);
        names.push_back(code == kHits ? "Nb Hits" : code == kKiloBytes ? "Kb" : "Nb Pages");
    }
    // Days sort from the oldest by their "YYYY/MM/DD" text.
    std::map<std::string, std::vector<float>> days;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string day(rows.Text(r, *key));
        if (day == kTotalRow) continue;
        std::vector<float> values;
        for (std::size_t c : drawn)
            values.push_back(static_cast<float>(CellNumber(rows, r, c)));
        days[std::move(day)] = std::move(values);
    }
    const std::size_t keep = dayCount < 0 ? 0 : std::min(days.size(), static_cast<std::size_t>(dayCount));
    auto first = days.begin();
    std::advance(first, static_cast<std::ptrdiff_t>(days.size() - keep));
    chart.series.assign(drawn.size(), {});
    for (auto it = first; it != days.end(); ++it) {
        // "2009/03/07" is labelled 07/03.
        const std::string& k = it->first;
        const std::string rest = k.size() > 5 ? k.substr(5) : std::string();
        const std::size_t slash = rest.find('/');
        const std::string month = rest.substr(0, slash);
        const std::string day = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        chart.labels.push_back(day + "/" + month);
        for (std::size_t s = 0; s < drawn.size(); ++s)
            chart.series[s].push_back(it->second[s]);
    }
    ScaleKiloBytes(chart, codes);
    AddNotes(chart, names, kDailyNoteAt);
    return chart;
}

namespace {

template <typename Make>
bool BuildFromStore(const std::filesystem::path& store, const GlobalReportsDefinition& d,
                    const std::filesystem::path& picture, Make make) {
    auto reader = ResultReader::Open(store, d.ID, &d);
    if (!reader) return false;
    auto rows = reader->ReadAllRows();
    if (!rows) return false;
    return Draw(make(ChartTable{&*reader, &*rows}), picture);
}

} // namespace

bool BuildHourlyTrafficChart(const std::filesystem::path& store, const GlobalReportsDefinition& definition,
                             const std::filesystem::path& picture, const ChartPeriod& period) {
    return BuildFromStore(store, definition, picture,
                          [&](const ChartTable& t) { return MakeHourlyTrafficChart(t, period); });
}

bool BuildDailyTrafficChart(const std::filesystem::path& store, const GlobalReportsDefinition& definition,
                            const std::filesystem::path& picture, const ChartPeriod& period, int dayCount) {
    return BuildFromStore(store, definition, picture,
                          [&](const ChartTable& t) { return MakeDailyTrafficChart(t, period, dayCount); });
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

bool ParseDay(std::string_view text, int& year, int& month, int& day) {
    const std::string t(text);
    return std::sscanf(t.c_str(), "%d/%d/%d", &year, &month, &day) == 3 && month >= 1 && month <= 12 &&
           day >= 1 && day <= 31 && year >= 1900 && year < 2200;
}

} // namespace

DailyHistoryChart MakeDailyHistoryChart(const ChartTable& table, const GlobalReportsDefinition& definition,
                                        const GoalState& goals, const DayClickPathIds& clickPathIds) {
    DailyHistoryChart chart;
    chart.title = definition.title;
    const ResultReader& reader = *table.reader;
    const ResultRows& rows = *table.rows;
    const auto key = KeyColumn(reader);
    if (!key) return chart;
    const auto& columns = reader.Columns();
    std::vector<std::size_t> data;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].field >= 2 && data.size() < kMaxHistoryColumns) data.push_back(c);

    // The span of days, earliest and latest as (year, month, day).
    bool any = false;
    std::tuple<int, int, int> earliest{}, latest{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int y, m, d;
        const std::string_view text = rows.Text(r, *key);
        if (text == kTotalRow || !ParseDay(text, y, m, d)) continue;
        const std::tuple<int, int, int> date{y, m, d};
        if (!any || date < earliest) earliest = date;
        if (!any || date > latest) latest = date;
        any = true;
    }
    std::map<std::string, std::size_t, std::less<>> dayIndex;
    if (any) {
        int year = std::get<0>(earliest) - 1900, month = std::get<1>(earliest) - 1,
            day = std::get<2>(earliest);
        const std::string last =
            DayText(std::get<0>(latest) - 1900, std::get<1>(latest) - 1, std::get<2>(latest));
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
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string_view text = rows.Text(r, *key);
        const auto found = dayIndex.find(text);
        if (text == kTotalRow || found == dayIndex.end()) continue;
        const std::size_t i = found->second;
        if (clickPathIds) chart.dayClickPathIds[i] = clickPathIds(std::string(text));
        for (std::size_t k = 0; k < data.size(); ++k) {
            const ResultColumn& col = columns[data[k]];
            const ResultCell cell = rows.Cell(r, data[k]);
            if (cell.kind == CellKind::Goal) {
                const ActionDef* goal = goals.Find(GoalIdOfCode(col.code));
                const double rate = std::strtod(cell.text.c_str(), nullptr);
                if (goal && !goal->b_percent) {
                    // A count: the rate of the row's denominator, half up.
                    values[k][i] = std::floor(cell.count * rate / 100.0 + 0.5);
                } else {
                    values[k][i] = rate;
                    decimal[k] = true;
                }
                continue;
            }
            values[k][i] = CellNumber(rows, r, data[k]);
            if (cell.kind == CellKind::Real || cell.kind == CellKind::Text ||
                cell.kind == CellKind::CountedText)
                decimal[k] = true;
        }
    }

    for (std::size_t k = 0; k < data.size(); ++k) {
        double mx = -100000.0, mn = 5e12;
        for (double v : values[k]) {
            mx = std::max(mx, v);
            mn = std::min(mn, v);
        }
        std::string caption = columns[data[k]].caption;
        RemoveEscapedLineBreak(caption);
        if (caption == "Nb Hits") caption += "(including images)";
        char range[96];
        std::snprintf(range, sizeof range, decimal[k] ? ": max=%.2f, min =%.2f" : ": max=%.0f, min =%.0f", mx,
                      mn);
        HistoryDataset set;
        set.label = caption + range;
        set.values = values[k];
        NormalizeToPercentOfRange(set.values.data(), set.values.size());
        chart.datasets.push_back(std::move(set));
    }
    for (std::size_t j = 0; j < dayCount; ++j)
        chart.xLabels.push_back(std::to_string(j));
    chart.startYear = std::get<0>(earliest);
    chart.startMonth = std::get<1>(earliest);
    chart.startDay = std::get<2>(earliest);
    chart.drawable = true;
    return chart;
}

DailyHistoryChart ShowDailyHistoryChart(const std::filesystem::path& store,
                                        const GlobalReportsDefinition& definition, const GoalState& goals,
                                        const DayClickPathIds& clickPathIds) {
    auto reader = ResultReader::Open(store, definition.ID, &definition);
    if (!reader) return {};
    auto rows = reader->ReadAllRows();
    if (!rows) return {};
    return MakeDailyHistoryChart({&*reader, &*rows}, definition, goals, clickPathIds);
}

} // namespace quarn
