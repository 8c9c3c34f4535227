// The click-abuse engine behind F6 on the paid search phrases (19), paid external referrers
// (21) and display network (39) reports. Construction loads, in this order: the reference
// ranges, the proxy-list update offer, the run's browsers, its paid visitors, the report rows
// with the conversion column, the per-country page counts, the no-image visits and the proxy
// lists. The sections are then built from its state by the functions it hands out.
//
// Core code: questions go through the message sink, and the status line, the column chooser
// and the file picker are injected, so a window (or a test) decides how they are shown.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "goals/ActionDef.h"
#include "ppc/AdAccountImport.h"
#include "ppc/ClickAbuseReference.h"
#include "ppc/ConversionField.h"
#include "ppc/ConversionPass.h"
#include "ppc/PaidClickMaps.h"
#include "ppc/PaidVisitors.h"
#include "reports/NoImageFiles.h"
#include "store/FieldReportsDefinition.h"

namespace quarn {

class Action;
class GlobalReportsDefinition;

// Where the engine reads from; every path may be missing (that part is then empty).
struct ClickAbuseSources {
    std::int32_t reportId = kPaidSearchReportId;
    std::filesystem::path workFolder;  // the run's work files (paid visitors, browsers, no-image visits)
    std::filesystem::path resultStore; // the report store with "r_<id>" and "r_8"
    bool cumulativeRefs = false;       // the store's click-path references are the cumulative file
    std::filesystem::path clickPathStore;
    std::filesystem::path proxyFolder;                          // the data folder's "default" folder
    const GlobalReportsDefinition* definition = nullptr;        // of reportId; null: no column dialog
    const GlobalReportsDefinition* countryDefinition = nullptr; // of report 8
    const GoalState* goals = nullptr;
    std::vector<std::string> dialupRanges; // configuration; Quarn ships none
    std::string dialupDomain;
    std::vector<TranslatorRange> translators;
    std::string siteDomain;
    std::int32_t now = 0; // local calendar seconds, seconds set to 0
};

struct ClickAbuseServices {
    std::function<void(const std::string&)> status;
    // Asks which column counts as the conversion (the dialog); false when the user left it
    // with Cancel. Absent: no column is chosen.
    std::function<bool(const std::vector<FieldReportsDefinition>& columns, int initialIndex,
                       ConversionFieldChoice& choice)>
        chooseColumn;
    int initialColumnIndex = 0; // preselected choice (the keyword optimiser's column)
    std::function<void(int selectedIndex)> storeChosenColumn; // report 19: the optimiser keeps it
    WebServiceLink* link = nullptr;                           // the proxy-list download
    std::string serviceSite;                                  // empty: no update is offered
};

class ClickFraudEngine {
  public:
    ClickFraudEngine(ClickAbuseSources sources, ClickAbuseServices services);
    ~ClickFraudEngine();
    ClickFraudEngine(const ClickFraudEngine&) = delete;
    ClickFraudEngine& operator=(const ClickFraudEngine&) = delete;

    // True when the report rows could not be loaded or the user cancelled the column choice:
    // no report is shown then.
    bool LoadFailed() const { return loadFailed_; }
    int ReportId() const { return sources_.reportId; }
    const ClickAbuseSources& Sources() const { return sources_; }

    // The paid visitors and their counts.
    const PaidVisitorData& Visitors() const { return visitors_; }
    PaidVisitorData& Visitors() { return visitors_; }
    // Rows of the report with their sessions, and every session of all rows (ascending, each once).
    const ReportRowSessions& RowSessions() const { return rowSessions_; }
    const std::vector<std::int32_t>& ReportSessions() const { return reportSessions_; }
    // The conversion column: type -1 when none was chosen.
    std::int32_t ConversionGoalType() const { return conversion_.type; }
    const std::string& ConversionTarget() const { return conversion_.target; }

    // Reference data.
    const SharedDialupRanges& SharedRanges() const { return shared_; }
    const TranslatorRanges& Translators() const { return translators_; }
    const ProxyAddresses& Proxies() const { return proxies_; }
    const BrowserMap& LongBrowsers() const { return longBrowsers_; }
    const std::map<std::int32_t, std::string>& BrowserNames() const { return browserNames_; }
    const std::map<std::string, std::int64_t>& CountryPageCounts() const { return countryPageCounts_; }
    const std::vector<NoImageLine>& NoImagePages() const { return noImagePages_; }
    AdAccountFigures& SiteAdStats() { return siteAdStats_; }

    // Replaces the conversion column's goal by one that needs no goal object (a page, a
    // directory, a post or a return), for a run without the column dialog.
    void UseConversionGoal(std::int32_t type, std::string target);
    // Marks the paid visitors that converted (nothing without a conversion column); 0, or -1
    // when the pass stopped early.
    int FindConversions();
    // The paid clicks of one row (or of kAllRowsText) filed for the sections.
    PaidClickMaps BuildClickMaps(const std::string& rowText, const CountryLookup& country);

    // The import behind the column dialog's Import button, for the files the picker chose.
    void ImportAdAccountReport(const std::vector<std::filesystem::path>& files,
                               const AdPriceSink& prices = {});

  private:
    void Status(const std::string& text) const;
    struct ReportDetail;
    static ReportDetail ReadReportDetail(const ClickAbuseSources& sources);
    bool LoadDetailAndReferrers(ReportDetail& detail);
    void LoadCountryPageCounts();

    ClickAbuseSources sources_;
    ClickAbuseServices services_;
    SharedDialupRanges shared_;
    TranslatorRanges translators_;
    ProxyAddresses proxies_;
    BrowserMap longBrowsers_;
    std::map<std::int32_t, std::string> browserNames_;
    PaidVisitorData visitors_;
    ReportRowSessions rowSessions_;
    std::vector<std::int32_t> reportSessions_;
    ConversionGoal conversion_;
    std::unique_ptr<Action> conversionGoal_; // a copy of the chosen goal, for types 50 and 11
    std::map<std::string, std::int64_t> countryPageCounts_;
    std::vector<NoImageLine> noImagePages_;
    AdAccountFigures siteAdStats_;
    bool loadFailed_ = false;
};

// The no-image work file of a report: "adwords_noimages", "extref_noimages" or "keywords_noimages".
const char* NoImageFileName(int reportId);

} // namespace quarn
