#include "app/ReportListDocument.h"

#include "app/CDaoViewDoc.h"
#include "goals/GoalPersistence.h"
#include "goals/PricePersistence.h"
#include "reports/PageHistory.h"
#include "store/LookupCaches.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

bool ShowsPages(const GlobalReportsDefinition& def) {
    for (const FieldReportsDefinition& c : def.columns)
        if (c.fieldCode == fieldcode::kPages || c.fieldCode == fieldcode::kEntryPages) return true;
    return false;
}

bool HasPriceTable(std::int32_t reportId) {
    return reportId == 18 || reportId == 19 || reportId == 21 || reportId == 39;
}

ReportListLoad Cleared(std::string reason) {
    ReportListLoad load;
    load.outcome = ReportListOutcome::Cleared;
    load.reason = std::move(reason);
    return load;
}

} // namespace

std::filesystem::path ReportListStore(const CDaoViewDoc& doc, std::int32_t reportId) {
    if (reportId == kCustomReportId) return doc.resultStorePath.parent_path() / "cust_rep.db";
    return doc.resultStorePath;
}

std::optional<std::size_t> ReportRecordCount(const CDaoViewDoc& doc, std::int32_t reportId) {
    auto reader = ResultReader::Open(ReportListStore(doc, reportId), reportId, nullptr);
    if (!reader) return std::nullopt;
    return reader->RowCount();
}

ViewStorePaths ViewStorePathsOf(const CDaoViewDoc& doc) {
    return {doc.GetCumulativeMode(), doc.runStorePath, doc.resultStorePath};
}

void BuildPageTableReport(CDaoViewDoc& doc, const std::filesystem::path& inbounds,
                          const std::filesystem::path& outbounds,
                          const std::filesystem::path& clickPathStore) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(clickPathStore, ec))
        ReadNumberedTexts(clickPathStore, kPagesTable, [&](std::int32_t id, std::string_view name) {
            doc.pageNameToId.emplace(std::string(name), id);
        });
    doc.inboundBlockOffsets = IndexPageHistoryFile(inbounds);
    doc.outboundBlockOffsets = IndexPageHistoryFile(outbounds);
}

ReportListLoad LoadReportList(CDaoViewDoc& doc, std::int32_t reportId, const ReportListOptions& options,
                              const std::function<bool()>& goOn) {
    if (reportId == 0) return {ReportListOutcome::Unchanged, {}, {}};
    const auto def = doc.project.reportDefinitions.find(reportId);
    if (def == doc.project.reportDefinitions.end())
        return Cleared("The report has no definition in this project.");
    const GlobalReportsDefinition& definition = def->second;
    const std::filesystem::path store = ReportListStore(doc, reportId);

    doc.ClearReportMaps();
    if (reportId == 6) {
        const auto folder = doc.cumulativeStorePath.parent_path();
        BuildPageTableReport(doc, folder / "pagesInbounds", folder / "pagesOutbounds",
                             ViewClickPathFiles(ViewStorePathsOf(doc), reportId).clickPathStore);
    }
    const bool pages = ShowsPages(definition);
    const bool aliasMode = doc.Settings().aliasMode;
    if (pages)
        LoadPageAliasesOnDemand(doc.pageAliases, aliasMode,
                                PageAliasesFolder(doc.resultFolder, doc.GetProjectFolder()));

    auto reader = ResultReader::Open(store, reportId, &definition);
    if (!reader) return Cleared(reader.failure().message);
    const std::vector<ResultColumn>& columns = reader->Columns();

    const bool money = ReportShowsGoalMoney(definition, &doc.run.goals);
    PriceMap prices;
    if (money && HasPriceTable(reportId)) {
        std::unique_ptr<SettingsDatabase> owned = doc.ReleaseDatabase();
        std::int32_t current = reportId;
        PriceProject project{&owned, doc.projectDatabasePath, &current, nullptr, &doc.run.goals, nullptr};
        LoadPriceTables(project, prices, owned && owned->IsOpen(), reportId);
        doc.SetDatabase(std::move(owned));
    }

    ReportListState state;
    state.goals = &doc.run.goals;
    state.paidReferrers = &doc.run.goals.markedReferrers;
    state.aliasMode = aliasMode;
    state.aliases = &doc.pageAliases;
    state.arabic = CurrentSite().arabicCharset;
    state.prices = &prices;
    state.mailFilter = options.mailFilter;
    state.goalValueMode = options.goalValueMode;

    const std::int32_t max = definition.max_number_displayed;
    const bool limited = reportId != 43 && max >= 0;
    ReportListContent content;
    DateWindowReport* window = options.dateWindow;
    if (window != nullptr && window->ReportId() == reportId) {
        // The date window recomputes the whole report; the limit applies to its rows.
        auto rows = window->Rows(columns);
        if (!rows) return Cleared("The date window could not recompute the report.");
        content = BuildReportListRows(reportId, definition, columns, *rows, state, goOn, nullptr,
                                      options.cancelled);
        if (limited) LimitTopRows(content, static_cast<std::size_t>(max));
    } else if (!limited || static_cast<std::size_t>(max) >= reader->RowCount()) {
        auto built = BuildReportListRows(reportId, definition, *reader, state, goOn, options.cancelled);
        if (!built) return Cleared(built.failure().message);
        content = std::move(*built);
    } else {
        auto rows = reader->ReadAllRows();
        if (!rows) return Cleared(rows.failure().message);
        const ResultRowsRecords records(*rows);
        // More records than the report shows: the first ones in the order of its sort field.
        std::optional<std::vector<std::size_t>> order;
        if (limited && static_cast<std::size_t>(max) < records.Count())
            order = FirstRecordsBySortField(definition, columns, records, static_cast<std::size_t>(max));
        content = BuildReportListRows(reportId, definition, columns, records, state, goOn,
                                      order ? &*order : nullptr, options.cancelled);
    }
    content.pageColumnFlag = pages;
    return {ReportListOutcome::Shown, std::move(content), {}};
}

void ApplyReportListFlags(CDaoViewDoc& doc, const ReportListContent& content,
                          const ReportListOptions& options) {
    doc.viewFlags.pageColumns = content.pageColumnFlag;
    doc.viewFlags.aliasMode = doc.Settings().aliasMode;
    doc.viewFlags.mailFilter = options.mailFilter;
    doc.SetReferrerHelpMode(content.goalValueFlag ? 1 : 0);
}

bool SavePaidReferrers(CDaoViewDoc& doc, const std::set<std::string>& added,
                       const std::set<std::string>& removed) {
    std::unique_ptr<SettingsDatabase> owned = doc.ReleaseDatabase();
    if (!owned) owned = std::make_unique<SettingsDatabase>();
    GoalProject project{&owned,
                        doc.projectDatabasePath,
                        &doc.project.reportDefinitions,
                        doc.GetCumulativeMode() == 1,
                        &doc.Config().searchEngines,
                        nullptr};
    const int saved = SaveCostReferers(project, doc.run.goals, added, removed);
    doc.SetDatabase(std::move(owned));
    return saved != 0;
}

} // namespace quarn
