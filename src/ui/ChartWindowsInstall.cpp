#include "ui/ChartWindowsInstall.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/CDaoViewDoc.h"
#include "app/DocumentUi.h"
#include "app/ReportCatalogue.h"
#include "app/ReportListDocument.h"
#include "output/PageHistoryChart.h"
#include "output/QuickDateWindow.h"
#include "output/RowHistoryChart.h"
#include "output/TrafficCharts.h"
#include "platform/Messages.h"
#include "reports/ListViewRow.h"
#include "reports/PageHistory.h"
#include "scan/ScanProgress.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "store/ReportFieldCode.h"
#include "ui/CChartViewer.h"
#include "ui/CDaoListView.h"
#include "ui/CHMXChart2.h"
#include "ui/HistoryChartWindow.h"
#include "ui/ReportListModel.h"
#include "util/ClientAddress.h"
#include "util/SiteContext.h"
#include "visitors/AuthUsersManager.h"
#include "visitors/CookieManager.h"
#include "visitors/IdentityQueries.h"

namespace quarn {

namespace {

void Run(const ChartWindowHooks& hooks, QDialog& window) {
    if (hooks.run)
        hooks.run(window);
    else
        window.exec();
}

// Writes the chart and shows it; a picture that cannot be written says so.
void ShowRowChart(const ChartGif& chart, const std::filesystem::path& picture, bool minutes,
                  const ChartWindowHooks& hooks) {
    std::string error;
    if (!WriteRowChart(chart, picture, error)) {
        ShowMessage(error);
        return;
    }
    CChartViewer viewer(picture);
    viewer.SetMinutesCaption(minutes);
    Run(hooks, viewer);
}

std::int32_t FirstColumnCode(const GlobalReportsDefinition& definition) {
    return definition.columns.empty() ? -1 : definition.columns.front().fieldCode;
}

} // namespace

CHMXChart::PointDetailsHandler PointDetailsFor(CDaoViewDoc& doc, std::int32_t report,
                                               const ChartWindowHooks& hooks) {
    return [&doc, report, hooks](const std::vector<std::int32_t>& visitors, const std::string& detail) {
        const std::filesystem::path store = ViewClickPathFiles(ViewStorePathsOf(doc), report).clickPathStore;
        if (visitors.size() == 1) {
            if (visitors.front() == -1)
                ShowMessage(kAolVisitorsMessage, MsgIcon::Information);
            else if (hooks.oneVisitor)
                hooks.oneVisitor(visitors.front(), store);
            return;
        }
        if (!hooks.visitorList) return;
        const Ipv6RecordFile ipv6(store.parent_path());
        const AddressCountry country = [&doc, &ipv6](std::uint32_t address, std::uint16_t flags) {
            std::string text;
            FormatIpAddress(text, address, flags, &ipv6);
            return doc.run.countries.FindZone(text, (flags & kIpv6AddressFlag) != 0);
        };
        hooks.visitorList(store, BuildPointVisitorRows(store, visitors, country, false), visitors, detail);
    };
}

void ShowDistributionChart(CDaoViewDoc& doc, const RowActionRequest& request, const ChartWindowHooks& hooks,
                           DateWindowReport* dateWindow) {
    if (request.rows.empty() || !request.rows.front()) return;
    const ListViewRow& row = *request.rows.front();
    const DocumentReportCatalogue catalogue(doc);
    const GlobalReportsDefinition* definition = catalogue.Definition(doc.currentReportId);
    if (!definition) definition = catalogue.Definition(request.shownReport);
    if (!definition) return;
    const std::filesystem::path picture = doc.GetDataFolder() / kRowChartPicture;
    const bool duration =
        request.column >= 0 && static_cast<std::size_t>(request.column) < definition->columns.size() &&
        definition->columns[static_cast<std::size_t>(request.column)].fieldCode == fieldcode::kAvgTimeSession;
    if (duration) {
        const RowClickPathFiles files = ViewClickPathFiles(ViewStorePathsOf(doc), request.shownReport);
        std::vector<std::int32_t> ids;
        CollectRowClickPathIds(request.shownReport, row.primaryKey, files.refsStore, ids,
                               files.cumulativeRefs, std::string(row.Text(0)), dateWindow);
        const auto sample = ReadSessionDurations(files.clickPathStore, ids);
        if (!sample) return;
        if (const auto chart = MakeDurationChart(*sample)) ShowRowChart(*chart, picture, true, hooks);
        return;
    }
    const auto sample = ReadPagesSample(ReportListStore(doc, request.shownReport),
                                        PagesChartKey(request.shownReport, row.primaryKey));
    if (!sample) return;
    // The quick date filter's own statistics of the row, totals included; none: an empty chart.
    auto* window = dynamic_cast<QuickDateWindow*>(dateWindow);
    if (window && DateWindowAnswersReport(request.shownReport) && window->ReportId() == request.shownReport) {
        const KeyVisitorStats* found = window->KeyStatistics(row.Text(0));
        ShowRowChart(MakeWindowPagesChart(found ? &found->pagesStats : nullptr), picture, false, hooks);
        return;
    }
    ShowRowChart(MakePagesChart(*sample), picture, false, hooks);
}

void CreateResultIndex(CDaoViewDoc& doc, std::int32_t report, const ChartWindowHooks& hooks) {
    const DocumentReportCatalogue catalogue(doc);
    const GlobalReportsDefinition* definition = catalogue.Definition(report);
    if (!definition) return;
    const std::filesystem::path store = catalogue.ResultStore();
    const std::int32_t first = FirstColumnCode(*definition);
    if (first == fieldcode::kHour) {
        {
            DBInterface db;
            const std::string table = "r_" + std::to_string(report);
            if (db.openDatabase(store) < 0 || db.createIndex(store, table, 1, true, false) != 0) {
                ShowMessage(kIndexFailedMessage);
                return;
            }
            db.closeDatabase(store);
        }
        const std::filesystem::path picture = doc.GetDataFolder() / kPeriodChartPicture;
        bool drawn = false;
        try {
            drawn = BuildHourlyTrafficChart(store, *definition, picture,
                                            {doc.GetFirstDateText(), doc.GetLastDateText()});
        } catch (const ChartError& e) {
            ShowMessage("The chart " + picture.string() + " cannot be written: " + e.what());
        }
        if (drawn) {
            CChartViewer viewer(picture, kPeriodChartViewer);
            Run(hooks, viewer);
        }
        std::error_code ignored;
        std::filesystem::remove(picture, ignored);
    } else if (first == fieldcode::kDay) {
        const DailyHistoryChart chart = ShowDailyHistoryChart(store, *definition, doc.run.goals, nullptr);
        if (!chart.drawable) {
            if (!chart.message.empty()) ShowMessage(chart.message);
            return;
        }
        auto window = MakeHistoryChartWindow(chart, &doc.chartBackgroundColour);
        window->onPointDetails = PointDetailsFor(doc, report, hooks);
        Run(hooks, *window);
    }
}

void ShowHistoricalChart(CDaoViewDoc& doc, const RowActionRequest& request, const ChartWindowHooks& hooks,
                         DateWindowReport* dateWindow) {
    if (request.rows.empty() || !request.rows.front()) return;
    if (!doc.project.general.clickPath) {
        ShowMessage(kClickPathOptionMessage, MsgIcon::Information);
        return;
    }
    const ListViewRow& row = *request.rows.front();
    const DocumentReportCatalogue catalogue(doc);
    const GlobalReportsDefinition* definition = catalogue.Definition(request.shownReport);
    if (!definition || definition->columns.empty()) return;
    const RowClickPathFiles files = ViewClickPathFiles(ViewStorePathsOf(doc), request.shownReport);
    RowHistoryKey key;
    key.firstColumn = definition->columns.front().fieldCode;
    key.text = std::string(row.Text(0));
    key.report = request.shownReport;
    const bool unicode = CurrentSite().unicodeCharset;
    if (key.firstColumn == fieldcode::kPages)
        key.pageId = FindNumberedText(files.clickPathStore, kPagesTable, key.text);
    else if (key.firstColumn == fieldcode::kPhrase)
        key.phraseId = FindNumberedText(files.clickPathStore, SearchPhrasesTable(unicode), key.text);
    else if (key.firstColumn == fieldcode::kWordSet)
        key.wordSetId = FindNumberedText(files.clickPathStore, WordSetsTable(unicode), key.text);
    const std::vector<RowHistorySeries> series = RowHistorySeriesOf(*definition, &doc.run.goals);
    std::vector<std::int32_t> ids;
    CollectRowClickPathIds(request.shownReport, row.primaryKey, files.refsStore, ids, files.cumulativeRefs,
                           key.text, dateWindow);

    // The goal checks read the visitors' cookies and registered users of the store.
    const Ipv6RecordFile ipv6(files.clickPathStore.parent_path());
    const DocumentGoalZones zones(doc);
    std::unique_ptr<CookieManager> cookies;
    std::unique_ptr<AuthUsersManager> users;
    RowGoalChecks goals;
    goals.context.ipv6 = &ipv6;
    goals.context.zones = &zones;
    const bool goalSeries = std::any_of(series.begin(), series.end(), [](const RowHistorySeries& s) {
        return s.kind == RowSeriesKind::Goal;
    });
    const AddressCountry country = [&doc, &ipv6](std::uint32_t address, std::uint16_t flags) {
        std::string text;
        FormatIpAddress(text, address, flags, &ipv6);
        return doc.run.countries.FindZone(text, (flags & kIpv6AddressFlag) != 0);
    };
    const bool byCountry = key.firstColumn == fieldcode::kCountry;
    const bool byFile = key.firstColumn == fieldcode::kFiles;

    RowHistoryDays days;
    bool cancelled = false;
    const auto job = [&](JobHost& host) {
        if (goalSeries) {
            // The managers read the site's identity files: here on the worker, not the window's thread.
            cookies = std::make_unique<CookieManager>(
                CurrentSite().siteDomain, doc.GetDataFolder(), doc.project.general.cookieName,
                doc.project.general.sessionCookieName, doc.project.general.alphanumCookie ? 1 : 0,
                std::string_view());
            users = std::make_unique<AuthUsersManager>(CurrentSite().siteDomain, doc.GetDataFolder());
            DBInterface store;
            if (store.openDatabase(files.clickPathStore) == 0) {
                LoadCookieTable(*cookies, files.clickPathStore, store);
                LoadRegisteredUsers(*users, files.clickPathStore, store);
                store.closeDatabase(files.clickPathStore);
            }
            goals.context.cookies = cookies.get();
            goals.context.users = users.get();
        }
        const auto sessions = ReadRowHistorySessions(
            files.clickPathStore, ids, [&host] { return host.CancelRequested(); },
            byCountry ? country : nullptr, byFile);
        cancelled = host.CancelRequested();
        if (!sessions || cancelled) return;
        for (const RowHistorySession& session : *sessions)
            AddRowHistorySession(days, series, key, session, &goals);
    };
    JobRequest jobRequest;
    jobRequest.jobText = "Computing the historical chart...";
    if (doc.run.ui) {
        doc.run.ui->RunJob(jobRequest, job);
    } else {
        DocumentUi direct;
        direct.RunJob(jobRequest, job);
    }
    if (cancelled) return;
    const DailyHistoryChart chart =
        MakeRowHistoryChart(days, series, definition->title + ":" + key.text, request.shownReport);
    if (!chart.drawable) {
        ShowMessage(chart.message, MsgIcon::Information);
        return;
    }
    auto window = MakeHistoryChartWindow(chart, &doc.chartBackgroundColour);
    window->onPointDetails = PointDetailsFor(doc, request.shownReport, hooks);
    Run(hooks, *window);
}

void ShowPageHistoryChart(CDaoViewDoc& doc, const RowActionRequest& request, const ChartWindowHooks& hooks) {
    // The row's own text is the page even while the list shows its alias.
    const std::string page = request.rows.empty() || !request.rows.front()
                                 ? std::string()
                                 : std::string(request.rows.front()->Text(0));
    const std::int32_t id = doc.FindIdInNameMap(page);
    const auto inboundAt = doc.inboundBlockOffsets.find(id);
    if (id < 0 || inboundAt == doc.inboundBlockOffsets.end()) return;
    const std::filesystem::path folder = doc.cumulativeStorePath.parent_path();
    PageDayMap inbound, outbound;
    LoadPageHistoryRecord(folder / kPagesInboundsFileName, inboundAt->second, inbound);
    if (const auto outboundAt = doc.outboundBlockOffsets.find(id);
        outboundAt != doc.outboundBlockOffsets.end())
        LoadPageHistoryRecord(folder / kPagesOutboundsFileName, outboundAt->second, outbound);
    std::map<std::int32_t, std::string> referrers;
    LoadShortReferersById(ViewClickPathFiles(ViewStorePathsOf(doc), request.shownReport).clickPathStore,
                          referrers);
    const PageHistoryChart chart = MakePageHistoryChart(inbound, outbound, page, [&](std::int32_t key) {
        const auto& names =
            (static_cast<std::uint32_t>(key) & kOutsideReferrerKeyBit) ? referrers : doc.pageIdToName;
        const std::int32_t plain =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(key) & ~kOutsideReferrerKeyBit);
        const auto found = names.find(plain);
        return found != names.end() ? found->second : std::to_string(plain);
    });
    if (!chart.drawable) return;
    CHMXChart2 window;
    window.SetHistoryData(chart.inbound, chart.outbound, chart.pointCount);
    window.SetCurveNames(chart.inboundNames, chart.outboundNames);
    window.inboundTitle = chart.inboundTitle;
    window.inboundSecondLine = chart.inboundSecondLine;
    window.outboundTitle = chart.outboundTitle;
    window.outboundSecondLine = chart.outboundSecondLine;
    window.Model().leftMargin = 20;
    window.Model().SetStartDate(chart.startYear, chart.startMonth, chart.startDay);
    window.pointVisitors.assign(static_cast<std::size_t>(chart.pointCount), {});
    window.onPointDetails = PointDetailsFor(doc, request.shownReport, hooks);
    window.OnSelectDirection(0);
    Run(hooks, window);
}

void InstallChartWindows(CDaoListView& list, CDaoViewDoc& doc, ChartWindowHooks hooks) {
    RowActionHandlers& handlers = list.Handlers();
    handlers.distributionChart = [&doc, &list, hooks](const RowActionRequest& request) {
        ShowDistributionChart(doc, request, hooks, list.DateWindow());
    };
    handlers.historicalChart = [&doc, &list, hooks](const RowActionRequest& request) {
        ShowHistoricalChart(doc, request, hooks, list.DateWindow());
    };
    handlers.referrerHistory = [&doc, hooks](const RowActionRequest& request) {
        ShowPageHistoryChart(doc, request, hooks);
    };
    list.SetKeyHandler(KeyAction::PeriodChart,
                       [&doc, hooks] { CreateResultIndex(doc, doc.currentReportId, hooks); });
}

} // namespace quarn
