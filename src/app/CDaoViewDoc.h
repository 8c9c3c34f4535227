// The document: the state of the open project and of the program-wide settings, the folder and
// path model, the database object and the loaders and savers of the settings databases.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/CaptionModel.h"
#include "app/KeyHelp.h"
#include "app/ProjectState.h"
#include "app/RunState.h"
#include "clickpath/CSysInfo.h"
#include "config/FileTypeEntry.h"
#include "config/ProgramConfig.h"
#include "goals/ActionComeFromZone.h"
#include "output/HtmlExportJob.h"
#include "platform/SettingsDatabase.h"
#include "ppc/KWOptimizer.h"
#include "util/PageAliases.h"

namespace quarn {

// The two process-wide answers of the cumulative-conflict question (File Open, fetched logs),
// read by the scan (DateConflictChoices of scan/input/CheckFetchedLogDates.h).
DateConflictChoices& TheDateConflictChoices();

class CDaoViewDoc;
class GlobalFiltersDialog;
class GoalsDialog;

// The zone goals' view of the document's zone managers (kind by name, manager by kind).
class DocumentGoalZones final : public GoalZoneSource {
  public:
    explicit DocumentGoalZones(const CDaoViewDoc& doc) : doc_(doc) {}
    std::uint16_t GetZoneNameKind(std::string_view name) const override;
    const ZoneManager* ZoneManagerOfKind(std::uint16_t kind) const override;
    const CountryGroupMap* CountryGroups() const override;

  private:
    const CDaoViewDoc& doc_;
};

class CDaoViewDoc {
  public:
    // The data folder defaults to platform/Paths.h DataFolder(); the project is "default".
    CDaoViewDoc();
    explicit CDaoViewDoc(std::filesystem::path dataFolder);
    ~CDaoViewDoc();
    CDaoViewDoc(const CDaoViewDoc&) = delete;
    CDaoViewDoc& operator=(const CDaoViewDoc&) = delete;

    // ---- folders and paths -------------------------------------------------------------
    const std::filesystem::path& GetDataFolder() const { return dataFolder_; }
    void SetDataFolder(std::filesystem::path folder);
    std::filesystem::path ConfPath() const { return dataFolder_ / "conf.mdb"; }
    std::filesystem::path OrgPath() const { return dataFolder_ / "default" / "org.mdb"; }
    std::filesystem::path ZipFolder() const { return dataFolder_ / "zip"; }
    std::filesystem::path DefaultLogFolder() const { return dataFolder_ / "logs"; }

    // The project's name ("default" for the default project); setting it recomputes the
    // project folder: data folder/"default" or data folder/"Projects"/name.
    const std::u16string& GetProjectName() const { return projectName_; }
    void SetProjectName(std::u16string name);
    const std::filesystem::path& GetProjectFolder() const { return projectFolder_; }
    std::filesystem::path RepInfoPath() const { return projectFolder_ / "RepInfo.inf"; }
    std::filesystem::path ProjectFolderFor(std::u16string_view name) const;

    // 0 not cumulative, 1 cumulative by month, 2 cumulative by year.
    int GetCumulativeMode() const { return cumulativeMode_; }
    void SetCumulativeMode(int mode) { cumulativeMode_ = mode; }

    // The folder of the project's result files (the project folder; "Months" below it for a
    // project cumulated by months), and the stores.
    std::filesystem::path projectDatabasePath; // the project's "ReportsDef.mdb"
    std::filesystem::path resultFolder;
    std::filesystem::path runStorePath; // the store the scan writes
    std::filesystem::path cumulativeStorePath;
    std::filesystem::path resultStorePath; // the store whose "r_<id>" tables the views show
    std::u16string exportFolder;
    std::u16string GetExportFolder() const { return exportFolder; }
    // The result folder, or the project folder when the result folder is empty.
    std::filesystem::path ResultOrProjectFolder() const;
    // The folder of the scan's work files (the pay-per-click files, "long_browsers",
    // "unclosedSess", "p_robots", "ipv6", "clPathRefs"): the run store's folder, which for a
    // project cumulated by months is the project folder above "Months". Readers look here.
    std::filesystem::path WorkFileFolder() const {
        return runStorePath.empty() ? GetProjectFolder() : runStorePath.parent_path();
    }

    // ---- the database object --------------------------------------------------------------
    // None until the start-up load; then open on conf.mdb; replaced by the project database.
    SettingsDatabase* Database() const { return db_.get(); }
    void SetDatabase(std::unique_ptr<SettingsDatabase> db) { db_ = std::move(db); }
    std::unique_ptr<SettingsDatabase> ReleaseDatabase() { return std::move(db_); }

    // The database error box (never passes the error on).
    static void ShowDaoException(const DbError& e);

    // ---- program-wide settings (conf.mdb, org.mdb) ---------------------------------------
    ProgramConfig& Config() { return config_; }
    const ProgramConfig& Config() const { return config_; }
    ProgramSettings& Settings() { return config_.general; }
    int GetBuiltinEngineCount() const { return kBuiltinSearchEngineCount; }
    const std::vector<SearchEngineDef>& GetSearchEngines() const { return config_.searchEngines; }
    std::vector<SearchEngineDef>& SearchEngines() { return config_.searchEngines; }
    // The engine array's first record and its count, for callers that walk it by index.
    const SearchEngineDef* GetSearchEngineTable(int& count) const {
        count = static_cast<int>(config_.searchEngines.size());
        return config_.searchEngines.empty() ? nullptr : config_.searchEngines.data();
    }
    // The debug mode of the settings page and its file: for this run only, never stored. It is
    // the scan's trace option: the file keeps the number of the last line read with success.
    bool debugMode = false;
    std::string debugFile;
    // The trace file of the debug mode (empty: off). A path of this system stands as typed; any
    // other text (the page offers "c:\debugQuarn.txt") names a file of the data folder.
    std::filesystem::path TraceFilePath() const;
    // Replaces the AOL range list (the settings page, before SaveAOLRange).
    void SetAOLRangeList(const std::vector<std::string>& ranges) { config_.aolRanges = ranges; }

    // Start-up: opens conf.mdb (creating it at the current schema when missing), upgrades
    // [General] and runs the program-wide loaders in order. False when conf.mdb cannot be
    // opened (report offered, boxes shown): the caller ends the program.
    bool LoadGlobalConfig();
    void LoadGeneralConfig();
    bool SaveGeneralParameters();
    bool SaveLastLogDateFormat(int32_t code);
    // Turning the aliases on while the page-alias map is empty leaves the switch off.
    bool SaveAliasMode(bool on);
    bool SaveTimeZone(int32_t hours);

    void LoadSearchEngines();
    bool SetSearchEngines(const std::vector<SearchEngineEntry>& entries);
    bool SaveSearchEngines();
    void ResetSearchEngineCounters();

    void LoadSpiderNames();
    void AddSpiderIpRange(std::string_view ip1, std::string_view ip2, std::string_view name);
    bool SaveSpiderNames(const std::list<SpiderDefinition>& added,
                         const std::list<SpiderDefinition>& removed);

    void LoadAOLRange();
    bool SaveAOLRange();
    void LoadFileTypes();
    bool SaveFileTypes(const std::vector<FileTypeEntry>& entries);

    bool LoadCountryGroups();
    bool SaveCountryGroups();

    bool LoadOrganisations();
    // The organisation's name, empty when unknown or when org.mdb is absent.
    std::string_view OrganisationName(int number) const;

    void LoadHtmlTitles();
    bool SaveHtmlTitles();
    void LoadBannedWebsites();
    void SaveBannedWebsite(const std::map<std::string, int16_t>& websites);
    int LoadPermissionToTransmit();
    void SavePermissionToTransmit(int answer);

    // The HTML file names of the current project's report definitions (the page-title save
    // keeps only titles of these). Filled by the project side.
    std::set<std::string> reportHtmlFiles;

    // The page aliases the report views show while the page-alias switch is on.
    PageAliasMap pageAliases;

    // ---- the five report look-up maps ----------------------------------------------------
    std::map<std::string, int32_t> pageNameToId;     // page name -> page id
    std::map<int32_t, int64_t> inboundBlockOffsets;  // page id -> offset in "pagesInbounds"
    std::map<int32_t, int64_t> outboundBlockOffsets; // page id -> offset in "pagesOutbounds"
    std::map<int32_t, std::string> pageIdToName;     // page id -> page name
    std::map<int32_t, double> rowChartFigures;       // figures of a report row's chart
    void ClearReportMaps();
    // The page id of name in the page-name map, -1 when absent.
    int32_t FindIdInNameMap(const std::string& name) const;
    int32_t currentReportId = -1;

    // ---- log files and the cumulative range ---------------------------------------------
    // LogFileListEntry texts: "%d-" (date-order code) followed by the path, in scan order.
    std::list<std::u16string> logFiles;
    void AddLogFile(std::u16string entry);
    void MoveLogFileToFront(const std::u16string& entry);
    int64_t totalRunSize = 0;

    // The processed time range of a cumulative project (calendar seconds, 0 none).
    int32_t storedFirstTime = 0;
    int32_t storedLastTime = 0;
    bool CheckCumulDateRange(int32_t firstRecordTime, int32_t unused = 0);
    void WriteRepInfo(int32_t firstTime, int32_t lastTime);
    // The project's main page; also sets the process-wide site default page.
    void SetDefaultPageNames(std::string_view pageName);
    const std::string& GetMainPage() const { return mainPage_; }

    std::u16string mergeErrorText;
    void SetMergeErrorText(std::u16string text) { mergeErrorText = std::move(text); }
    bool cumulUpdateFailed = false;
    bool scanAborted = false;
    // The chart windows' background (#B2FFFF, red in the low byte); kept while the program runs.
    std::uint32_t chartBackgroundColour = 0xFFFFB2;

    // ===== Runs and projects: start-up, projects, log files and the analysis-run driver =====
    // Bodies in CDaoViewDocProjects.cpp, CDaoViewDocLogs.cpp and RunDriver.cpp. Keep this block.

    // The document's new-document handler, in the start-up order; false when the program must
    // end (conf.mdb cannot be opened, or the uninstall clean-up ran).
    bool OnNewDocument(bool uninstall = false);
    // "/Desinstaller": removes the projects and the default project's result files, keeps
    // conf.mdb, the default project's settings and the "db" databases.
    void UninstallCleanUp();
    // The store paths, result folder and month folder of the current name and mode.
    void SetProjectPaths();
    // Reads line 1 (type), 2 (domain) and the main page of the project's "RepInfo.inf";
    // a missing default project gets one ("0", "none", "", "").
    bool ReadProjectInfo();
    bool OpenProject();
    bool ReloadProject(int32_t mode);
    // Creates a named project (a plain folder name) with its "RepInfo.inf" and ReportsDef.mdb.
    bool CreateProject(const std::u16string& name, int cumulativeMode, std::string_view domain,
                       std::string_view description, std::string_view mainPage);
    // Deletes the current project's result tables and files, only inside its folder.
    void ResetProjectData();
    void UpdateCaption(const std::u16string& name, std::string_view typeText);
    static const char* ProjectTypeText(int mode);
    void SetUnicodeCharset(uint8_t on);
    void SetArabicCharset(bool on);
    const std::set<std::string>& GetZoneNames();
    void AskSiteDomainName();
    bool projectLoaded = false;
    std::u16string caption;
    std::filesystem::path projectStorePath;  // the non-cumulative store, "General.db"
    std::filesystem::path monthStoresFolder; // "Months" of a monthly project
    std::u16string monthStoreName;           // the month store the next reopening shows
    RunState run;                            // managers, goals, filters, scan state
    CSysInfo sysInfo;                        // the machine's version and memory figures
    DocumentUi& Ui() { return run.ui ? *run.ui : NoDocumentUi(); }

    // File Open of log files: probes, orders by first-record time and lists the accepted files.
    // Returns how many were added.
    int OpenLogFiles(const std::vector<std::filesystem::path>& paths);
    // 0 when no analysis can run (no country database); 1 otherwise.
    int StartLogAnalysis(const std::vector<std::u16string>& entries, int64_t totalSize);
    void RunLogAnalysis();
    void ScanNextLogFiles();
    // Parse Log: prepares the reader when needed, runs the analysis and the further passes.
    void ParseLog();
    bool CheckNewLogAgainstDateRange(const std::filesystem::path& cumulativeStore, int32_t firstRecordTime,
                                     std::string& text, bool& acceptOverlap);
    std::string LastProcessedText() const;
    // A cumulative project's open sessions of the last run, for the continuation of visits.
    void LoadUnclosedSessions();
    // After an FTP fetch: every fetched log that passes detection is listed and analysed.
    void AnalyseFetchedLogs(const std::vector<std::filesystem::path>& logs);
    DataLog* CurrentReader() const { return run.reader.get(); }
    void SetCurrentLogReader(std::unique_ptr<DataLog> reader) { run.reader = std::move(reader); }
    LogReaderSettings ReaderSettings();
    // Free physical memory as the memory rule of the passes sees it (tests inject a figure).
    uint64_t AvailablePhysicalMemory() const;
    // The month store "Months/<year>-<month 1..12>.db".
    std::filesystem::path MonthStorePath(int year, int month0) const;
    // ===== end of runs and projects ==========================================================

    // ===== Project side: members and methods of the project database (ReportsDef.mdb) =====
    // Added by the project-database issue; bodies in CDaoViewDocProject.cpp. Keep this block.
    // SaveGeneralParameters calls this first (the project's cookie and character-set columns).
    bool SaveCookieSettings(bool reopen);

    ProjectState project;
    // The zone managers GetZoneNameKind asks, in its order (not owned; null: none).
    const ZoneManager* countryManager = nullptr;
    const ZoneManager* customZoneManager = nullptr;
    const ZoneManager* predefZoneManager = nullptr;
    // The custom-zone and predefined-zone managers of the current project, and the pointers above.
    void MakeProjectZoneManagers();
    // The desktop keyring for the FTP password (not owned); without one the password lasts
    // the session, which is said once.
    void SetKeyring(SecretStore* keyring) { project.secrets.SetKeyring(keyring); }

    // Rebuilds projectDatabasePath from the project folder and returns it.
    const std::filesystem::path& RebuildProjectDatabasePath();
    // A new database object open on the project database (created at the current schema with
    // the standard report definitions when missing) replaces the document's.
    bool OpenReportsDef();
    // The project side of opening a project: [BasicDef], [General], the column tables, then
    // the internal search engine, the virtual hosts, the paid sources, the query lists and the
    // FTP settings; the database is left closed. false when one of the first three failed
    // (the error box was shown and the document has no database object).
    bool LoadProjectDatabase();
    bool LoadReportDefinitions();
    bool LoadProjectGeneral();
    bool LoadPercentFields();

    // The savers of one setting: true when the row was written (false on a database that
    // cannot be updated or after a failed statement, whose box was shown).
    bool SaveClickPathMode(bool clickPath);
    bool SaveDiscardQueries(int policy);
    bool SaveTrackingFile(std::string_view page);
    bool SaveSubDomain(bool subDomain);
    void SaveSubDomainTo(const std::filesystem::path& otherDatabase, bool subDomain);
    // At start-up with the configuration version found then; true when the filter-scope step ran.
    bool UpgradeProjectDatabase();
    // 0 country, 1 user-defined zone, 2 group of countries, 4 predefined zone, -1 unknown.
    int16_t GetZoneNameKind(std::string_view name) const;

    bool SaveReportDefinition(int32_t id);
    bool SaveReportOwnerDiscard();
    bool WriteFieldDescriptions(std::string_view table, const std::vector<FieldReportsDefinition>& columns);

    bool LoadCustReport();
    void SaveCustReport(bool tableExists);
    bool LoadInternalSearchEngine();
    void SaveInternalSearchEngine(bool tableExists, InternalSearchEngineEditor& dialog);
    bool LoadQueryExt();
    bool SaveQueryExt();
    bool LoadFtpParams();
    bool SaveFtpParams();
    bool LoadOtherPPCSources(OtherPpcSources& list);
    bool SaveOtherPPCSources(const std::vector<OtherPpcSource>& list);
    bool LoadVirtualHosts();
    bool SaveVirtualHosts();
    bool LoadVirtualHostsFrom(const std::filesystem::path& otherDatabase, VirtualHostMap& hosts);
    // The project's global filters appended to list; replacing the date (5) and hour (11)
    // filters with those of list under name (0 when nothing could be written).
    int LoadGlobalFilters(GlobalFilterList& list);
    int SaveGlobalFiltersOfType(const GlobalFilterList& list, std::string_view name);
    bool SaveVirtualHostsTo(const std::filesystem::path& otherDatabase, const VirtualHostMap& hosts);
    // The global filters, the scope and the OR switch saved under name (CDaoViewDocGoals.cpp).
    int SaveGlobalFilter(const GlobalFilterList& list, std::string_view name, int scope,
                         bool deleteFiltersIn);
    // The filters and goals commands: each runs its dialog, then reloads or saves what it edited.
    void OnGlobalFilters(GlobalFiltersDialog& dialog);
    void OnGlobalActions(GoalsDialog& dialog, std::int32_t preset);

  private:
    // Closes the database object when it is open on another file (conf.mdb), so that a
    // project save never writes into it.
    void PointDatabaseAtProject();
    // The settings read from [General] reach the process-wide copies.
    void PublishProjectSettings();

  public:
    // ===== end of the project side ======================================================

    // ===== HTML export (bodies in CDaoViewDocExport.cpp) =====
    // Export > "... to HTML Files": the folder through the user interface, then RunHtmlExport.
    // False when the folder choice was cancelled.
    bool OnExportHtml();
    // Writes every active report into exportFolder behind the progress dialog "Generating HTML
    // Files"; the price maps of reports 18, 19, 21 and 39 are loaded for it and emptied after.
    HtmlExportResult RunHtmlExport();
    // The price map of report 18, 19, 21 or 39 while an export runs; null for other reports.
    const PriceMap* GetUserRecordingMap(std::int32_t reportId) const;
    std::atomic<bool> jobAborted{false};
    std::map<std::int32_t, PriceMap> userRecordingMaps;
    // ===== end of the HTML export =====
    // ===== Views: what the main window shows of the current report =====
    // Bodies in CDaoViewDocViews.cpp. Keep this block.
    ViewFlags viewFlags;        // the key-help flags of the current report
    CaptionModel reportCaption; // the caption line over the report list
    // The first and last date of the analysed period as the caption shows them ("2011/3/7");
    // they replace "DATE_LOG1" and "DATE_LOG2" in titles.
    void SetFirstDateText(std::string text) { firstDateText_ = std::move(text); }
    void SetLastDateText(std::string text) { lastDateText_ = std::move(text); }
    const std::string& GetFirstDateText() const { return firstDateText_; }
    const std::string& GetLastDateText() const { return lastDateText_; }
    // Both rebuild the whole key-help text of the current report and show it in the status bar.
    void UpdateKeyHelpLine();
    void UpdateReferrerKeyHelpLine();
    // The goal-value flag; a change rebuilds the key-help text.
    void SetReferrerHelpMode(std::uint8_t mode);
    void SetSelectedNodeFlag1(bool chart) { viewFlags.chart = chart; }
    void SetSelectedNodeFlag2(bool clickFraud) { viewFlags.clickFraud = clickFraud; }
    // The country flag; going from set to clear shows the report list again.
    void SetSelectedNodeFlag3(bool country);
    // Empties the report list and refills the report tree.
    void RefreshViews();
    // After a new report was selected: the caption's title text is cleared and the list shows
    // the current report.
    void RefreshReportView();
    // ===== end of the views =====
    // ===== Keyword optimiser and prices; bodies in CDaoViewDocKeywords.cpp. Keep this block. =====
    // The project's phrase statistics (KWOptimizer.db) and the keyword-exclusion report.
    KWOptimizer kwOptimizer;
    // F6 on report 19, after the click-abuse report: when the optimiser holds statistics, asks
    // whether to make the keyword-exclusion report, runs its job behind the progress dialog and
    // writes the pages into the folder the user chooses.
    void KeywordsExclusionReport();
    // network 0 search network (phrase and word-set prices), 1 display network; 1 on success.
    int ImportKeywordPrices(const WidePriceMap& prices, int askMode, int network);
    // F5: the price editor on the current report's phrases or referrers.
    int EditPrice(KeywordPriceDialog& dialog, bool noSuggestion = false);
    // ===== end of the keyword optimiser ====================================================

  private:
    // What the optimiser reads of the document (result folder, project kind, goals).
    class KeywordProjectOf final : public KeywordProject {
      public:
        explicit KeywordProjectOf(CDaoViewDoc& doc) : doc_(doc) { doc.kwOptimizer.SetDocument(this); }
        std::filesystem::path ResultFolder() const override { return doc_.ResultOrProjectFolder(); }
        bool IsCumulative() const override { return doc_.GetCumulativeMode() != 0; }
        const GoalState* Goals() const override { return &doc_.run.goals; }

      private:
        CDaoViewDoc& doc_;
    };
    KeywordProjectOf kwProject_{*this};

    std::filesystem::path dataFolder_;
    std::u16string projectName_ = u"default";
    std::filesystem::path projectFolder_;
    int cumulativeMode_ = 0;
    std::string mainPage_;
    std::unique_ptr<SettingsDatabase> db_;
    ProgramConfig config_;
    std::string firstDateText_;
    std::string lastDateText_;
};

} // namespace quarn
