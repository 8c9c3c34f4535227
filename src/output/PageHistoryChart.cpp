#include "output/PageHistoryChart.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

#include "store/Calendar.h"

namespace quarn {

namespace {

// The keys of the history by their total over every day, strongest first (equal totals by key).
std::vector<std::pair<std::int32_t, double>> StrongestKeys(const PageDayMap& days, int most) {
    std::map<std::int32_t, double> totals;
    for (const auto& [day, counts] : days)
        for (const auto& [key, count] : counts.keys) totals[key] += count;
    std::vector<std::pair<std::int32_t, double>> keys(totals.begin(), totals.end());
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (keys.size() > static_cast<std::size_t>(most)) keys.resize(static_cast<std::size_t>(most));
    return keys;
}

std::string WithShare(const std::string& name, double part, double whole) {
    char share[48];
    std::snprintf(share, sizeof share, " (%.2f %%)", whole > 0.001 ? part * 100.0 / whole : 0.0);
    return name + share;
}

} // namespace

PageHistoryChart MakePageHistoryChart(const PageDayMap& inbound, const PageDayMap& outbound,
                                      const std::string& page, const PageHistoryKeyName& keyName) {
    PageHistoryChart chart;
    if (inbound.empty()) return chart;
    std::int32_t first = inbound.begin()->first, last = inbound.rbegin()->first;
    if (!outbound.empty()) {
        first = std::min(first, outbound.begin()->first);
        last = std::max(last, outbound.rbegin()->first);
    }
    first = DayStartOf(first);
    // The stored window is 29 days; a damaged file cannot make the chart longer than a year.
    const std::int64_t span = (static_cast<std::int64_t>(DayStartOf(last)) - first) / kSecondsPerDay + 1;
    chart.pointCount = static_cast<int>(std::clamp<std::int64_t>(span, 1, 366));
    const auto dayIndex = [&](std::int32_t day) -> int {
        const std::int64_t i = (static_cast<std::int64_t>(DayStartOf(day)) - first) / kSecondsPerDay;
        return i >= 0 && i < chart.pointCount ? static_cast<int>(i) : -1;
    };
    const auto curve = [&] { return std::vector<double>(static_cast<std::size_t>(chart.pointCount), 0.0); };
    const auto name = [&](std::int32_t key) { return keyName ? keyName(key) : std::to_string(key); };

    std::vector<double> own = curve();
    double total = 0;
    for (const auto& [day, counts] : inbound) {
        const int i = dayIndex(day);
        if (i < 0) continue;
        own[static_cast<std::size_t>(i)] += counts.count;
        total += counts.count;
    }
    chart.inbound.push_back(std::move(own));
    chart.inboundNames.push_back(WithShare("Inbound clicks", total, total));
    // One curve per strongest key of a history, its share taken of the page's inbound clicks.
    const auto addKeys = [&](const PageDayMap& history, int most, std::vector<std::vector<double>>& curves,
                             std::vector<std::string>& names) {
        for (const auto& [key, keyTotal] : StrongestKeys(history, most)) {
            std::vector<double> values = curve();
            for (const auto& [day, counts] : history) {
                const int i = dayIndex(day);
                const auto found = counts.keys.find(key);
                if (i >= 0 && found != counts.keys.end()) values[static_cast<std::size_t>(i)] += found->second;
            }
            curves.push_back(std::move(values));
            names.push_back(WithShare(name(key), keyTotal, total));
        }
    };
    addKeys(inbound, kPageHistoryReferrers, chart.inbound, chart.inboundNames);
    addKeys(outbound, kPageHistoryTargets, chart.outbound, chart.outboundNames);
    std::tm date{};
    if (SecondsToDate(first, date)) {
        chart.startYear = date.tm_year + 1900;
        chart.startMonth = date.tm_mon + 1;
        chart.startDay = date.tm_mday;
    }
    chart.inboundTitle = "Inbound clicks to " + page;
    chart.inboundSecondLine = "with its 5 most important referrers";
    chart.outboundTitle = "Outbound clicks from " + page;
    chart.outboundSecondLine = "(total may be greater than 100%, see help)";
    chart.drawable = true;
    return chart;
}

} // namespace quarn
