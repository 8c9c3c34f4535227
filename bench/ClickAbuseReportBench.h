// The click-abuse report of a finished analysis, headless: F6 for the row "All" of a paid
// report with the proxy update, the exchange and the keyword exclusion declined, every view
// written into a folder as Save To File writes it and as the window shows it.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ClickAbuseBench.h"
#include "app/CDaoViewDoc.h"
#include "app/ClickAbuseCommand.h"
#include "platform/Messages.h"
#include "ppc/ClickAbuseEngineReport.h"

namespace quarn::bench {

// Checks the address section against the generated log's planted repeated clickers (its
// ".planted" list beside the log): each one with 4 clicks or more listed with one row per click,
// the others not listed. Prints the counts; false on a mismatch.
inline bool CheckPlantedClickers(const ClickAbuseReport& report, const std::filesystem::path& planted) {
    std::ifstream list(planted);
    if (!list) return true;
    std::map<std::string, int> rows;
    std::istringstream text(report.View(ClickAbuseView::Ips).text);
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("[NC?] ", 0) == 0) line.erase(0, 6);
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) ++rows[line.substr(0, tab)];
    }
    int count = 0, expected = 0, listed = 0, wrong = 0;
    std::string address;
    int clicks = 0;
    while (list >> address >> clicks) {
        ++count;
        const auto it = rows.find(address);
        const int shown = it == rows.end() ? 0 : it->second;
        if (clicks >= 4) ++expected;
        if (shown > 0) ++listed;
        if (shown != (clicks >= 4 ? clicks : 0)) ++wrong;
    }
    std::printf("click_abuse_planted clickers=%d with_4_or_more=%d listed=%d mismatched=%d\n", count,
                expected, listed, wrong);
    return wrong == 0;
}

inline bool RunClickAbuseReport(CDaoViewDoc& doc, const std::filesystem::path& out, int reportId) {
    using Clock = std::chrono::steady_clock;
    struct Decline final : MessageSink {
        MsgAnswer Show(const std::string&, const std::string&, MsgIcon, MsgButtons) override {
            return MsgAnswer::No;
        }
    } decline;
    MessageSink* previous = SetMessageSink(&decline);
    const ClickAbuseSources sources = ClickAbuseSourcesOf(doc, reportId);
    // A generated log without paid clicks gets sampled paid visitors, as the engine's run does.
    const bool sampled = reportId == kPaidSearchReportId &&
                         WriteSampledPaidVisitors(sources.clickPathStore, sources.workFolder);
    const auto t0 = Clock::now();
    ClickFraudEngine engine(sources, {});
    bool ok = !engine.LoadFailed();
    ClickAbuseReport report;
    long long clicks = 0;
    if (ok) {
        for (const auto& [session, user] : engine.Visitors().paidSessions)
            clicks += static_cast<long long>(user.clicks.size());
        ClickAbuseReportServices services;
        services.workFolder = sources.workFolder;
        services.country = DocumentCountryLookup(doc);
        report = BuildEngineReport(engine, kAllRowsText, services);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    SetMessageSink(previous);
    std::filesystem::create_directories(out);
    ok = WriteClickAbuseViews(report, out) && ok;
    // A generated log lies beside the data folder.
    ok = CheckPlantedClickers(report,
                              doc.GetDataFolder().parent_path() / "generated" / "access.log.planted") &&
         ok;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("click_abuse report=%d paid_clicks=%lld address_groups=%zu cookie_groups=%zu wall_s=%.3f "
                "us_per_click=%.3f peak_rss_mb=%ld%s\n",
                reportId, clicks, report.addressGroups, report.cookieGroups, wall,
                clicks > 0 ? wall * 1e6 / static_cast<double>(clicks) : 0.0, u.ru_maxrss / 1024,
                sampled ? " paid_file=sampled" : "");
    return ok;
}

} // namespace quarn::bench
