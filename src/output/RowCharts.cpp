#include "output/RowCharts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "reports/GlobalReports.h"
#include "reports/ValueStats.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"

namespace quarn {

namespace {

constexpr const char* kDistributionTable = "F_AVG_NB_PAGES_PER_VIS_VALUES";
constexpr int kDurationField = 21;

std::string Format(const char* format, long long a, long long b) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

ChartGif RowChart(std::string title, std::string subtitle, std::string yTitle, ChartBuckets buckets) {
    ChartGif chart;
    chart.title = std::move(title);
    chart.subtitle = std::move(subtitle);
    chart.yTitle = std::move(yTitle);
    chart.width = kRowChartWidth;
    chart.height = kRowChartHeight;
    chart.stacking = kStackBeside;
    chart.chartType = kChart3DBar;
    chart.labels = std::move(buckets.labels);
    chart.series.push_back(std::move(buckets.values));
    return chart;
}

} // namespace

ChartBuckets GroupDurations(std::vector<std::int32_t> seconds) {
    ChartBuckets buckets;
    if (seconds.empty()) return buckets;
    std::sort(seconds.begin(), seconds.end());
    const std::int64_t step = static_cast<std::int64_t>(seconds.size()) / 10;
    std::int64_t next = 1, start = 1, count = 0;
    const auto close = [&](std::int64_t upper) {
        if (upper == 1) {
            buckets.labels.push_back("< 1 min");
        } else {
            if (count == 1) start = upper - 1;
            buckets.labels.push_back(Format("%lld-%lld min", start, upper));
        }
        buckets.values.push_back(static_cast<float>(count));
    };
    for (std::int32_t d : seconds) {
        const std::int64_t m = d / 60;
        if (m < next) {
            ++count;
            continue;
        }
        const std::int64_t upper = next;
        if (count == 0) start = m;
        next = m + 1;
        if (count < step) {
            ++count;
            continue;
        }
        if (count == 0) {
            count = 1;
            continue;
        }
        close(upper);
        start = upper;
        count = 1;
    }
    close(next);
    return buckets;
}

std::optional<DurationSample> ReadSessionDurations(const std::filesystem::path& clickPathStore,
                                                   const std::vector<std::int32_t>& ids) {
    DBInterface db;
    if (db.openDatabase(clickPathStore) < 0) return std::nullopt;
    FieldList fields;
    if (db.getFieldsFromTable(clickPathStore, kClickPathMasterTable, fields) != 0 ||
        fields.size() <= static_cast<std::size_t>(kDurationField)) {
        db.closeDatabase(clickPathStore);
        return std::nullopt;
    }
    DurationSample sample;
    for (std::int32_t id : ids) {
        if (id == -1) continue;
        DBResultSet set(fields);
        if (db.selectFromIndex(clickPathStore, kClickPathMasterTable, set, &id, 1, true) <= 0 ||
            !set.moveFirst())
            continue;
        const std::int32_t seconds = static_cast<std::int32_t>(set.getLong(kDurationField));
        if (seconds == -1)
            ++sample.uncounted;
        else
            sample.seconds.push_back(seconds);
    }
    db.closeDatabase(clickPathStore);
    return sample;
}

std::optional<ChartGif> MakeDurationChart(const DurationSample& sample) {
    if (sample.seconds.empty()) return std::nullopt;
    const auto n = static_cast<long long>(sample.seconds.size());
    return RowChart("Nb of Visitors vs Nb of minutes Per Session\n",
                    Format("%lld visitors over %lld counted for the statistics", n, n + sample.uncounted),
                    "Nb of Minutes/Visitor", GroupDurations(sample.seconds));
}

std::string PagesChartKey(std::int32_t report, std::int32_t rowKey) {
    char key[48];
    std::snprintf(key, sizeof key, "r%3.3ld-%7.7ld-%2.2d", static_cast<long>(report),
                  static_cast<long>(rowKey), 0);
    return key;
}

std::optional<PagesSample> ReadPagesSample(const std::filesystem::path& reportStore, const std::string& key) {
    DBInterface db;
    if (db.openDatabase(reportStore) < 0) return std::nullopt;
    FieldList fields;
    std::optional<PagesSample> sample;
    if (db.getFieldsFromTable(reportStore, kDistributionTable, fields) == 0 && fields.size() >= 4) {
        DBResultSet set(fields);
        if (db.selectFromIndex(reportStore, kDistributionTable, set, key.c_str(), 1, true) > 0) {
            sample.emplace();
            for (bool more = set.moveFirst(); more; more = set.moveNext())
                sample->emplace_back(static_cast<std::int32_t>(set.getLong(2)),
                                     static_cast<std::int32_t>(set.getLong(3)));
        }
    }
    db.closeDatabase(reportStore);
    return sample;
}

ChartGif MakePagesChart(const PagesSample& sample) {
    ValueStats stats;
    PagesTotals totals;
    for (const auto& [pages, visitors] : sample) {
        for (std::int32_t k = 0; k < visitors; ++k)
            stats.AddValue(pages);
        totals.visitors += visitors;
        totals.pages += static_cast<std::int64_t>(visitors) * pages;
    }
    return MakePagesChart(stats, totals);
}

PagesTotals TotalsOf(const ValueStats& stats) {
    PagesTotals totals;
    for (const auto& [value, times] : stats.Frequencies()) {
        totals.visitors += times;
        totals.pages += static_cast<std::int64_t>(value) * times;
    }
    return totals;
}

ChartGif MakePagesChart(ValueStats& stats, const PagesTotals& totals) {
    stats.BuildRanges();
    ChartBuckets buckets{stats.GetRangeLabels(), stats.GetRangeCounts()};
    return RowChart("Nb of Users vs Nb of Pages Visited Per Session\n",
                    Format("with %lld pages for %lld different visitors", totals.pages, totals.visitors),
                    "Nb of Pages/Visitor", std::move(buckets));
}

ChartGif MakeWindowPagesChart(const ValueStats* windowStats) {
    // A copy of the values alone: the window keeps its own ranges and average as they are.
    ValueStats stats;
    if (windowStats)
        for (const auto& [pages, visitors] : windowStats->Frequencies())
            for (std::int32_t k = 0; k < visitors; ++k)
                stats.AddValue(pages);
    const PagesTotals totals = TotalsOf(stats);
    return MakePagesChart(stats, totals);
}

bool WriteRowChart(const ChartGif& chart, const std::filesystem::path& picture, std::string& error) {
    try {
        WriteChartGif(chart, picture);
        return true;
    } catch (const ChartError& e) {
        error = "The chart " + picture.string() + " cannot be written: " + e.what();
        return false;
    }
}

DetailRows CollectDetailRows(const std::vector<ListViewRow>& rows, std::int32_t ownerKey) {
    DetailRows detail;
    for (const ListViewRow& row : rows) {
        if (row.ownerKey != ownerKey || row.primaryKey == ownerKey) continue;
        const std::string third(row.CellCount() > 2 ? row.Text(2) : std::string_view());
        const auto key = static_cast<std::int32_t>(std::strtol(third.c_str(), nullptr, 10));
        std::vector<std::string> cells;
        for (std::size_t i = 1; i < row.CellCount(); ++i)
            cells.emplace_back(row.Text(i));
        detail.rows.emplace(key, std::move(cells));
        detail.keys.emplace(key, row.primaryKey);
    }
    return detail;
}

} // namespace quarn
