// The click-abuse engine of a finished analysis, headless: built for report 19 on the run's
// files, the proxy update declined; lists the paid visitors and times the loading and the
// conversion pass.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/CDaoViewDoc.h"
#include "goals/ActionType.h"
#include "platform/Messages.h"
#include "ppc/ClickFraudEngine.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "reports/PaidVisitorFiles.h"
#include "scan/ScanFiles.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"

namespace quarn::bench {

// When the run wrote no paid-search visitors (the generated log has no paid clicks), every
// tenth session of the click-path store becomes one, with one to three paid clicks, so the
// engine has the load of a site that buys its traffic. False when the run wrote its own file.
inline bool WriteSampledPaidVisitors(const std::filesystem::path& clickPathStore, const std::filesystem::path& folder)
{
    if (std::filesystem::exists(folder / kPaidSearchUsersFileName)) return false;
    DBInterface store;
    if (store.openDatabase(clickPathStore) != 0) return false;
    FieldList fields;
    store.getFieldsFromTable(clickPathStore, kClickPathMasterTable, fields);
    DBResultSet master(fields);
    store.select(clickPathStore, kClickPathMasterTable, master.getRecordSize(), master);
    std::vector<PaidVisitorRecord> records;
    for (bool ok = master.moveFirst(); ok; ok = master.moveNext()) {
        const unsigned char* p = master.getCurrentRecord();
        const std::int32_t session = le::GetI32(p + 4);
        if (session % 10 != 0) continue;
        PaidVisitorRecord r;
        r.sessionNumber = session;
        r.clientAddress = "10." + std::to_string(session / 65536 % 256) + "." + std::to_string(session / 256 % 256) +
                          "." + std::to_string(session % 256);
        const std::int32_t cookie = le::GetI32(p + 12);
        r.visitorCookie = cookie > 0 ? "c" + std::to_string(cookie) : "";
        r.browserNumber = session % 7;
        const std::int32_t first = le::GetI32(p + 32);
        for (int k = 0; k <= session / 10 % 3; ++k) {
            PaidVisit v;
            v.time = first + 40 * k;
            v.pageId = 1 + k;
            v.referrer = "http://www.search.test/search?q=word+" + std::to_string(session / 10 % 50);
            v.clickId = "g" + std::to_string(session) + "_" + std::to_string(k);
            r.visits.push_back(v);
        }
        records.push_back(std::move(r));
    }
    store.closeDatabase(clickPathStore);
    return WritePaidSearchUsers(folder, records);
}

inline bool RunClickAbuseEngine(CDaoViewDoc& doc, const std::filesystem::path& out, const std::string& conversionPage)
{
    using Clock = std::chrono::steady_clock;
    ClickAbuseSources sources;
    sources.reportId = kPaidSearchReportId;
    sources.clickPathStore = ClickPathStorePath(doc.runStorePath);
    sources.workFolder = sources.clickPathStore.parent_path();
    sources.resultStore = doc.resultStorePath;
    sources.proxyFolder = doc.GetDataFolder() / "default";
    sources.now = CurrentCalendarMinute();
    const bool sampled = WriteSampledPaidVisitors(sources.clickPathStore, sources.workFolder);
    ClickAbuseServices services;  // no column dialog: the conversion column is "none"
    services.serviceSite = "bench.invalid";
    struct Decline final : MessageSink {
        MsgAnswer Show(const std::string&, const std::string&, MsgIcon, MsgButtons) override { return MsgAnswer::No; }
    } decline;
    MessageSink* previous = SetMessageSink(&decline);
    const auto t0 = Clock::now();
    ClickFraudEngine engine(sources, services);
    const double load = std::chrono::duration<double>(Clock::now() - t0).count();
    SetMessageSink(previous);

    double conversion = 0;
    long long detailRows = 0;
    if (!conversionPage.empty()) {
        engine.UseConversionGoal(kActionVisitPage, conversionPage);
        const auto t1 = Clock::now();
        if (engine.FindConversions() != 0) std::fprintf(stderr, "conversion pass stopped early\n");
        conversion = std::chrono::duration<double>(Clock::now() - t1).count();
        DBInterface store;
        if (store.openDatabase(sources.clickPathStore) == 0) {
            detailRows = store.getNbRecords(sources.clickPathStore, kClickPathDetailTable);
            store.closeDatabase(sources.clickPathStore);
        }
    }
    std::ofstream file(out, std::ios::binary);
    long long clicks = 0, converted = 0;
    for (const auto& [session, user] : engine.Visitors().paidSessions) {
        clicks += static_cast<long long>(user.clicks.size());
        converted += user.converted;
        file << session << '\t' << user.address << '\t' << (user.cookie.empty() ? "-" : user.cookie) << '\t'
             << user.clicks.size() << '\t' << (user.converted ? 1 : 0) << '\t' << user.browserId << '\n';
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("click_abuse_engine report=19 paid_visitors=%zu paid_clicks=%lld converted=%lld load_s=%.3f "
                "load_us_per_click=%.3f conversion_s=%.3f detail_rows=%lld detail_rows_per_s=%.0f peak_rss_mb=%ld%s\n",
                engine.Visitors().paidSessions.size(), clicks, converted, load,
                clicks > 0 ? load * 1e6 / static_cast<double>(clicks) : 0.0, conversion, detailRows,
                conversion > 0 ? static_cast<double>(detailRows) / conversion : 0.0, u.ru_maxrss / 1024,
                sampled ? " paid_file=sampled" : "");
    return static_cast<bool>(file);
}

} // namespace quarn::bench
