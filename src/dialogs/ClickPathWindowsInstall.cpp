#include "dialogs/ClickPathWindowsInstall.h"

#include "app/CDaoViewDoc.h"
#include "app/ReportListDocument.h"
#include "clickpath/RawLogLines.h"
#include "clickpath/VisitorComments.h"
#include "clickpath/VisitorLocation.h"
#include "dialogs/AddBulkSpiders.h"
#include "dialogs/CDetailedList.h"
#include "dialogs/CDlgRawLogItems.h"
#include "dialogs/CGlobalConfigChild3.h"
#include "dialogs/CSelectClickPath.h"
#include "dialogs/CTreeFetcher.h"
#include "dialogs/DlgAvgClPath.h"
#include "output/RowCharts.h"
#include "platform/Messages.h"
#include "reports/ClickPathRowRefs.h"
#include "ui/CDaoListView.h"
#include "ui/CMainFrameSplitter.h"
#include "ui/CProgressDlg.h"
#include "ui/QuarnApplication.h"
#include "ui/ReportListModel.h"
#include "ui/ReportRowActions.h"
#include "ui/WebLookupCommands.h"
#include "util/ClientAddress.h"
#include "util/SiteContext.h"
#include "visitors/GeoIpDatabases.h"

namespace quarn {

namespace {

std::function<void(QDialog&)>& WindowHook() {
    static std::function<void(QDialog&)> hook;
    return hook;
}

void Present(QDialog& dialog) {
    if (WindowHook())
        WindowHook()(dialog);
    else
        dialog.exec();
}

std::optional<std::string> SearchLogLine(CDaoViewDoc& doc, QWidget* parent, const std::string& address,
                                         std::int32_t time, bool otherFiles) {
    QtLogFilePicker picker(parent);
    LogSearchContext context;
    context.openedLogs = &doc.run.openedLogs;
    context.readerSettings = doc.ReaderSettings();
    context.picker = &picker;
    std::string line;
    if (FindVisitorLogLineInBackground(parent, context, address, time, line, otherFiles, !otherFiles))
        return line;
    return std::nullopt;
}

} // namespace

bool ShowVisitWindow(const ClickPathContext& context, std::int32_t visit, const std::filesystem::path& store,
                     std::uint16_t& nbPages, QWidget* parent) {
    CTreeFetcher window(context, visit, store, std::string(), parent);
    nbPages = window.NbPages();
    if (!window.Loaded()) return false;
    Present(window);
    return true;
}

int ShowAverageClickTrail(const std::filesystem::path& store, const std::vector<std::int32_t>& visits,
                          const EntryNodeRules& rules, QWidget* parent) {
    if (visits.empty()) return 0;
    AverageClickTrail trail;
    bool built = false, cancelled = false;
    TheScanProgress().Reset();
    JobRequest job;
    job.jobText = "Computing the average click path";
    CProgressDlg progress(
        job,
        [&](JobKind, JobHost& host) {
            built = trail.Build(store, visits, rules, [&host] { return host.CancelRequested(); });
            cancelled = host.CancelRequested();
        },
        parent);
    progress.Run();
    TheScanProgress().Reset();
    if (!built || cancelled) return 0;
    DlgAvgClPath dialog(rules.report, parent);
    if (rules.report != 16) dialog.SetTitle(kAverageTrailTitle);
    dialog.SetRootNodes(trail.Roots());
    Present(dialog);
    return 1;
}

DocumentSpiderDialogs::DocumentSpiderDialogs(CDaoViewDoc& doc, QWidget* parent)
    : doc_(doc), parent_(parent), picker_(parent),
      agents_(LogSearchContext{&doc.run.openedLogs, doc.ReaderSettings(), &picker_, nullptr}) {}

std::string DocumentSpiderDialogs::FindUserAgent(const std::string& address) {
    return FindUserAgentSegmentInBackground(parent_, agents_, address);
}

bool DocumentSpiderDialogs::AddSpider(const std::string& address, const std::string& pattern,
                                      const ProposedSpiderRange* range) {
    CGlobalConfigChild3 page(doc_, true, parent_);
    if (!pattern.empty()) page.SetProposedSearchPattern(pattern);
    page.SetProposedAddress(address);
    if (range) {
        page.SetProposedFirstAddress(range->first);
        page.SetProposedLastAddress(range->last);
    }
    Present(page);
    // "Change done" only once the definition is stored: a failed save says so instead.
    return page.Modified() && SaveSpiderChanges(doc_, page.GetNewSpiders(), page.RemovedSpiders());
}

bool DocumentSpiderDialogs::AddBulkSpiders(const std::vector<ProposedSpiderRange>& ranges) {
    quarn::AddBulkSpiders dialog(ranges, doc_, parent_);
    Present(dialog);
    return dialog.result() == QDialog::Accepted && !dialog.Cancelled();
}

void SetClickPathWindowHook(std::function<void(QDialog&)> hook) { WindowHook() = std::move(hook); }

ClickPathContext ClickPathContextOf(CDaoViewDoc& doc, const Ipv6RecordFile* ipv6) {
    ClickPathContext c;
    c.countries = &doc.run.countries;
    c.customZones = doc.run.customZones.get();
    c.ipv6 = ipv6;
    const GeoIpDatabases* geo = &doc.run.geoIp;
    if (geo->CityOpen()) {
        const std::filesystem::path rangeFile = doc.GetDataFolder() / "default" / "cities.DAT";
        const CDaoViewDoc* document = &doc;
        c.location = [geo, rangeFile, document](const std::string& address, std::string& city,
                                                std::string& region, std::string& org) {
            VisitorLocationSources sources;
            sources.geoIp = [geo](std::string_view a, std::string& ci, std::string& re, std::string& o) {
                std::string country;
                LookupVisitorGeoIp(a, ci, re, o, country, *geo);
            };
            sources.rangeFile = rangeFile;
            sources.organisation = [document](std::int32_t n) {
                return std::string(document->OrganisationName(n));
            };
            return LookupVisitorLocation(address, city, region, org, sources);
        };
    }
    c.organisationDbOpen = geo->OrgOpen();
    c.unicode = CurrentSite().unicodeCharset;
    c.aliasMode = doc.viewFlags.aliasMode;
    c.aliases = &doc.pageAliases;
    c.currentReport = doc.currentReportId;
    c.commentsFile = VisitorCommentsFile(doc.GetDataFolder());
    c.usersDetailsFolder = doc.GetDataFolder() / "db";
    return c;
}

// The visitors of several ids: their lines on a worker behind the progress dialog, then the
// visitor list with its one-visitor window, raw-line search and F8.
int ShowRowVisitors(CDaoViewDoc& doc, const ClickPathContext& context, const std::vector<std::int32_t>& ids,
                    const std::filesystem::path& store, const std::string& keyText, VisitorLineRequest lines,
                    std::int32_t shownReport, QWidget* parent) {
    lines.store = store;
    lines.ids = ids;
    lines.shownReport = shownReport;
    lines.countries = context.countries;
    if (lines.locationColumn) {
        lines.customZones = context.customZones;
        lines.location = context.location;
    }
    lines.ipv6 = context.ipv6;
    lines.organisationDbOpen = context.organisationDbOpen;
    VisitorLines out;
    bool opened = false, cancelled = false;
    TheScanProgress().Reset();
    JobRequest job;
    job.jobText = VisitorLinesProgressText(0);
    CProgressDlg progress(
        job,
        [&](JobKind, JobHost& host) {
            opened = BuildVisitorLines(
                lines, out, [&host](int percent) { host.SetProgressText(VisitorLinesProgressText(percent)); },
                [&host] { return host.CancelRequested(); });
            cancelled = host.CancelRequested();
        },
        parent);
    progress.Run();
    TheScanProgress().Reset();
    if (cancelled || !opened) return 0;

    CSelectClickPath::Source source;
    source.lines = std::move(out.lines);
    source.visitNumbers = out.ids;
    source.flags = std::move(out.flags);
    source.marked = std::move(out.marked);
    source.keys = std::move(out.addresses);
    source.rowKey = keyText;
    source.cityColumn = out.locationColumn;
    source.column0Mode = lines.mode == 2 ? 2 : 1;
    return ShowVisitorList(doc, context, std::move(source), store, parent);
}

int ShowVisitorList(CDaoViewDoc& doc, const ClickPathContext& context, CSelectClickPath::Source source,
                    const std::filesystem::path& store, QWidget* parent) {
    const std::string keyText = source.rowKey;
    CSelectClickPath window(context, std::move(source), parent);
    window.SetVisitWindow([&window, &context, store](std::int32_t visit, std::uint16_t& pages) {
        return ShowVisitWindow(context, visit, store, pages, &window);
    });
    window.SetLogLineSearch([&doc, &window](const std::string& address, std::int32_t time, bool other) {
        return SearchLogLine(doc, &window, address, time, other);
    });
    DocumentSpiderDialogs spiders(doc, &window);
    window.SetSpiderDialogs(&spiders, store.parent_path());
    EntryNodeRules rules;
    rules.report = doc.currentReportId;
    rules.rowKey = keyText;
    for (const SearchEngineDef& engine : doc.GetSearchEngines())
        rules.enginePatterns.push_back(engine.pattern);
    window.SetAverageTrail([store, rules, &window](const CSelectClickPath& list) {
        ShowAverageClickTrail(store, list.SourceLines().visitNumbers, rules, &window);
    });
    Present(window);
    return 1;
}

int FetchClickPath(CDaoViewDoc& doc, CDaoListView& list, const RowActionRequest& request, QWidget* parent) {
    if (request.rows.empty() || request.rows.front() == nullptr) return 0;
    const ListViewRow& row = *request.rows.front();
    const std::string keyText(row.Text(0));
    const RowClickPathFiles files = ViewClickPathFiles(ViewStorePathsOf(doc), request.shownReport);
    std::vector<std::int32_t> ids;
    CollectRowClickPathIds(request.shownReport, row.primaryKey, files.refsStore, ids, files.cumulativeRefs,
                           keyText, list.DateWindow());
    if (ids.empty()) return 0;
    const Ipv6RecordFile ipv6(files.clickPathStore.parent_path());
    const ClickPathContext context = ClickPathContextOf(doc, &ipv6);
    if (ids.size() == 1) {
        if (ids[0] == -1) {
            ShowMessage(kAolVisitorsText, MsgIcon::Information);
            return 0;
        }
        std::uint16_t pages = 0;
        ShowVisitWindow(context, ids[0], files.clickPathStore, pages, parent);
        return 1;
    }

    VisitorLineRequest lines;
    lines.mode = request.choice.mode == 2 ? 2 : 1;
    lines.firstListRowSelected = list.Model().RowAt(0) == &row;
    return ShowRowVisitors(doc, context, ids, files.clickPathStore, keyText, lines, request.shownReport,
                           parent);
}

DetailListContent RowDetailContent(const ReportListContent& list, const ListViewRow& row,
                                   std::int32_t currentReport) {
    DetailListContent content;
    content.rowKey = std::string(row.Text(0));
    content.title = "Detail for " + content.rowKey;
    for (const ReportListColumn& column : list.columns) {
        std::string caption;
        for (const char c : column.caption)
            caption += c == '\n' ? std::string("\\n") : std::string(1, c);
        content.columnNames.push_back(std::move(caption));
        content.columnTypes.push_back(column.code);
    }
    DetailRows detail = CollectDetailRows(list.rows, row.primaryKey);
    content.rows = std::move(detail.rows);
    content.rowData = std::move(detail.keys);
    content.rawLineRows = currentReport == 12 || currentReport == 13;
    return content;
}

int OpenDetailList(CDaoViewDoc& doc, DetailListContent content, QWidget* parent) {
    CDetailedList window(doc.currentReportId, std::move(content), parent);
    RawLinesPaths raw;
    raw.cumulativeMode = doc.GetCumulativeMode();
    raw.projectStore = doc.projectStorePath;
    raw.projectFolder = doc.GetProjectFolder();
    raw.cumulativeStore = doc.cumulativeStorePath;
    const std::filesystem::path rawFile = RawLinesFile(raw);
    window.SetRawLines([rawFile, &window](std::int32_t first, std::int32_t last) {
        CDlgRawLogItems lines(rawFile, first, last, &window);
        if (lines.Ready()) Present(lines);
    });
    window.SetClickPath([&doc, &window](std::int32_t rowData, const std::string& rowKey) {
        const std::int32_t report = doc.currentReportId;
        const RowClickPathFiles files = ViewClickPathFiles(ViewStorePathsOf(doc), report);
        std::vector<std::int32_t> ids;
        CollectRowClickPathIds(report, rowData, files.refsStore, ids, files.cumulativeRefs, rowKey, nullptr);
        if (ids.empty()) return;
        const Ipv6RecordFile ipv6(files.clickPathStore.parent_path());
        const ClickPathContext context = ClickPathContextOf(doc, &ipv6);
        if (ids.size() == 1) {
            if (ids[0] == -1) {
                ShowMessage(kAolVisitorsText, MsgIcon::Information);
                return;
            }
            std::uint16_t pages = 0;
            ShowVisitWindow(context, ids[0], files.clickPathStore, pages, &window);
            return;
        }
        ShowRowVisitors(doc, context, ids, files.clickPathStore, rowKey, DetailListLineRequest({}), report,
                        &window);
    });
    Present(window);
    return 1;
}

void InstallDetailList(CDaoListView& list, CDaoViewDoc& doc) {
    list.Handlers().detailList = [&doc, &list](const RowActionRequest& request) {
        if (request.rows.empty() || !request.rows.front() || !list.Model().Content()) return;
        OpenDetailList(doc,
                       RowDetailContent(*list.Model().Content(), *request.rows.front(), doc.currentReportId),
                       &list);
    };
}

void InstallClickPathWindows(QuarnStartup& app) {
    CDaoViewDoc& doc = *app.document();
    CDaoListView& list = app.frame()->List();
    list.Handlers().visitorList = [&doc, &list](const RowActionRequest& request) {
        FetchClickPath(doc, list, request, &list);
    };
    InstallDetailList(list, doc);
    list.SetSessionClickPathWindows(
        [&doc, &list](std::int32_t recordId, const std::filesystem::path& store, const std::string&) {
            const Ipv6RecordFile ipv6(store.parent_path());
            const ClickPathContext context = ClickPathContextOf(doc, &ipv6);
            std::uint16_t pages = 0;
            return ShowVisitWindow(context, recordId, store, pages, &list);
        },
        [&doc, &list](const std::string& address, std::int32_t time, bool otherFiles) {
            return SearchLogLine(doc, &list, address, time, otherFiles);
        });
}

} // namespace quarn
