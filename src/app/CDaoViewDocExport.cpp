// The document side of the HTML export.
#include "app/CDaoViewDoc.h"
#include "app/ReportListDocument.h"
#include "config/StandardReports.h"

#include "output/HtmlExportJob.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

// The host of a job run without a window: nothing to show.
class WindowlessHost final : public JobHost {
  public:
    void SetProgressText(const std::string&) override {}
    void DisableCancelButton() override {}
    void Finished() override {}
};

constexpr std::int32_t kPricedReports[] = {18, 19, 21, 39};

} // namespace

void DocumentUi::RunJob(const JobRequest&, const std::function<void(JobHost&)>& job) {
    WindowlessHost host;
    quarn::RunJob(host, job);
}

bool CDaoViewDoc::OnExportHtml() {
    std::u16string folder = exportFolder;
    if (!Ui().ChooseExportFolder(folder)) return false;
    exportFolder = folder;
    RunHtmlExport();
    return true;
}

const PriceMap* CDaoViewDoc::GetUserRecordingMap(std::int32_t reportId) const {
    const auto it = userRecordingMaps.find(reportId);
    return it == userRecordingMaps.end() ? nullptr : &it->second;
}

HtmlExportResult CDaoViewDoc::RunHtmlExport() {
    {
        std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
        PriceProject prices{&owned, projectDatabasePath, &currentReportId, nullptr, &run.goals, nullptr};
        for (std::int32_t id : kPricedReports)
            LoadPriceTables(prices, userRecordingMaps[id], false, id);
        if (owned) owned->Close();
        SetDatabase(std::move(owned));
    }
    if (Settings().aliasMode)
        LoadPageAliasesOnDemand(pageAliases, true, PageAliasesFolder(resultFolder, GetProjectFolder()));

    HtmlExportSource source;
    source.reports = &project.reportDefinitions;
    source.exportFolder = std::filesystem::path(exportFolder);
    source.storePath = resultStorePath;
    source.pageTitles = &Config().pageTitles;
    source.jobAborted = &jobAborted;
    source.setDateTexts = [this](const std::string& first, const std::string& last) {
        SetFirstDateText(first);
        SetLastDateText(last);
    };
    HtmlExportContext& c = source.context;
    c.siteDomain = CurrentSite().siteDomain;
    c.arabic = CurrentSite().arabicCharset;
    c.projectArabic = project.general.arabic;
    c.aliasMode = Settings().aliasMode;
    c.aliases = &pageAliases;
    c.goals = &run.goals;
    c.userRecording = userRecordingMaps;
    // The export shows report 42 from the store the list and the custom-report build use.
    c.customReportStore = ReportListStore(*this, kCustomReportId);

    HtmlExportResult result;
    JobRequest request; // no reader, no job text: the HTML export
    Ui().RunJob(request, [&](JobHost& host) { result = HtmlExportThread(host, source); });
    userRecordingMaps.clear();
    return result;
}

} // namespace quarn
