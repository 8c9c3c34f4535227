// The document's keyword-exclusion command and its price commands.
#include "app/CDaoViewDoc.h"
#include "platform/Messages.h"
#include "store/Calendar.h"
#include "store/DBInterface.h"

namespace quarn {

namespace {

constexpr std::int32_t kSearchPhraseReport = 19;

constexpr char kExclusionQuestion[] =
    "Quarn can try to find the relevant keywords that you can put in your Adwords exclusion list in your Adwords "
    "account in order to target the most profitable search phrases only. Do you want to generate the report on "
    "keyword exclusion? (Y/N)";
constexpr char kExclusionJobText[] = "Generating the report on keywords exclusion";

// Without a chooser of its own the user interface's export-folder choice serves.
class ExportFolderChooser final : public OutputFolderChooser {
public:
    ExportFolderChooser(DocumentUi& ui, std::u16string start) : ui_(ui), start_(std::move(start)) {}
    FolderChoice Choose(const std::string&) override {
        std::u16string folder = start_;
        if (!ui_.ChooseExportFolder(folder)) return {true, {}, {}};
        return {false, std::filesystem::path(folder), std::filesystem::path(folder)};
    }

private:
    DocumentUi& ui_;
    std::u16string start_;
};

} // namespace

void CDaoViewDoc::KeywordsExclusionReport() {
    if (currentReportId != kSearchPhraseReport || !kwOptimizer.HasData()) return;
    if (Messages().Show(kExclusionQuestion, "", MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) return;

    std::string first, last;
    {
        DBInterface store;
        GetDateRange(resultStorePath, first, last, store);
    }
    kwOptimizer.SetPeriod(first, last);
    kwOptimizer.SetReportName(GetProjectName());

    TheScanProgress().Reset();
    JobRequest request;
    request.optimiser = true;
    request.jobText = kExclusionJobText;
    Ui().RunJob(request, [this](JobHost& host) { KWOptimizerThreadProc(kwOptimizer, host); });
    if (!TheScanProgress().cancelFlag) {
        ExportFolderChooser fallback(Ui(), exportFolder);
        OutputFolderChooser* chooser = Ui().OutputFolders();
        std::filesystem::path mainPage;
        kwOptimizer.GenerateReport(chooser ? *chooser : fallback, mainPage);
    }
    TheScanProgress().cancelFlag = false;
    kwOptimizer.Reset();
}

int CDaoViewDoc::ImportKeywordPrices(const WidePriceMap& prices, int askMode, int network) {
    std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
    PriceProject project{&owned, RebuildProjectDatabasePath(), &currentReportId, nullptr, &run.goals, nullptr};
    const int result = quarn::ImportKeywordPrices(project, prices, askMode, network);
    SetDatabase(std::move(owned));
    return result;
}

int CDaoViewDoc::EditPrice(KeywordPriceDialog& dialog, bool noSuggestion) {
    std::unique_ptr<SettingsDatabase> owned = ReleaseDatabase();
    PriceProject project{&owned, RebuildProjectDatabasePath(), &currentReportId, nullptr, &run.goals, nullptr};
    const int result = quarn::EditPrice(project, dialog, noSuggestion);
    SetDatabase(std::move(owned));
    return result;
}

} // namespace quarn
