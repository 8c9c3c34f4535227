#include "app/CDaoViewDoc.h"

#include "app/RepInfoFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

#include "clickpath/ErrorReport.h"
#include "clickpath/WebServices.h"
#include "config/ConfSchema.h"
#include "config/CountryGroups.h"
#include "config/GeneralConfig.h"
#include "config/OrganisationNames.h"
#include "config/ProgramSettingTables.h"
#include "config/SearchEngines.h"
#include "config/SettingsSave.h"
#include "config/SpiderNames.h"
#include "config/VersionTransition.h"
#include "config/WebServiceAddresses.h"
#include "platform/Ansi.h"
#include "platform/AsciiText.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "util/FileTypeClassifier.h"
#include "util/SiteContext.h"

namespace quarn {

namespace {

std::string Line(const std::vector<std::string>& lines, size_t index) {
    return index < lines.size() ? lines[index] : std::string();
}

} // namespace

DateConflictChoices& TheDateConflictChoices() {
    static DateConflictChoices choices;
    return choices;
}

// ---- construction and paths -------------------------------------------------------------

CDaoViewDoc::CDaoViewDoc() : CDaoViewDoc(DataFolder()) {}

CDaoViewDoc::CDaoViewDoc(std::filesystem::path dataFolder) { SetDataFolder(std::move(dataFolder)); }

CDaoViewDoc::~CDaoViewDoc() = default;

void CDaoViewDoc::SetDataFolder(std::filesystem::path folder) {
    dataFolder_ = std::move(folder);
    projectFolder_ = ProjectFolderFor(projectName_);
}

void CDaoViewDoc::SetProjectName(std::u16string name) {
    projectName_ = std::move(name);
    projectFolder_ = ProjectFolderFor(projectName_);
}

std::filesystem::path CDaoViewDoc::ProjectFolderFor(std::u16string_view name) const {
    if (name == u"default") return dataFolder_ / "default";
    return dataFolder_ / "Projects" / std::filesystem::path(Utf16ToUtf8(name));
}

std::filesystem::path CDaoViewDoc::ResultOrProjectFolder() const {
    return resultFolder.empty() ? projectFolder_ : resultFolder;
}

void CDaoViewDoc::ShowDaoException(const DbError& e) { quarn::ShowDaoException(e); }

// ---- program-wide load -------------------------------------------------------------------

bool CDaoViewDoc::LoadGlobalConfig() {
    const std::filesystem::path path = ConfPath();
    std::error_code ec;
    auto db = std::make_unique<SettingsDatabase>();
    try {
        // A fresh data folder has none: it gets one at the current schema with the built-in rows.
        // It is made with this start already counted, so that nothing is written to it at once.
        if (!std::filesystem::exists(path, ec)) {
            CreateConfDatabase(path, 1);
            config_.useCounterRaised = true;
        }
        db->Open(path);
        // An empty file (an interrupted copy, a stray touch) holds nothing to keep: it gets the
        // tables a new one would have.
        if (db->CanUpdate() && !db->TableExists("General") && !db->TableExists("SearchEngines") &&
            std::filesystem::file_size(path, ec) == 0)
            CreateConfTables(*db);
    } catch (const DbException& e) {
        std::string text = "unable to open file:" + Utf16ToAnsi(Utf8ToUtf16(path.string()));
        if (text.size() > 299) text.resize(299);
        SendErrorReport(text);
        ShowMessage(AnsiToUtf8(text) +
                        " This file should be present when Quarn is correctly installed on most XP/Vista/W7 "
                        "stations. Perhaps did you install the software under another user account. If it's "
                        "not the case, please contact the software maker to check what can be the cause.",
                    MsgIcon::Stop);
        ShowDaoException(e.error());
        return false;
    }
    if (db_) db_->Close();
    db_ = std::move(db);

    LoadCountryGroups();
    LoadSearchEngines();
    LoadAOLRange();

    config_.general.configVersionFound = UpgradeConfGeneral(*db_);

    LoadGeneralConfig();
    const WebServiceAddresses web = LoadWebServiceAddresses(*db_);
    UseStoredWebServiceAddresses(web.service, web.enginePrefix);
    LoadFileTypes();
    LoadSpiderNames();
    LoadBannedWebsites();
    LoadHtmlTitles();

    UpdateUseCounter(*db_, config_.general, config_.useCounterRaised);
    return true;
}

void CDaoViewDoc::LoadGeneralConfig() {
    if (db_ && db_->IsOpen()) quarn::LoadGeneralConfig(*db_, config_.general);
}

bool CDaoViewDoc::SaveGeneralParameters() {
    if (!db_) return false;
    const bool project = SaveCookieSettings(true);
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    const bool written = WriteGeneralParameters(*db_, config_.general.visitTimeOut, CurrentSite().queryPolicy,
                                                config_.general.nbCommonWords);
    db_->Close();
    return project && written;
}

bool CDaoViewDoc::SaveLastLogDateFormat(int32_t code) {
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    if (WriteLastLogDateFormat(*db_, code)) config_.general.lastLogDateFormat = code;
    db_->Close();
    return true;
}

bool CDaoViewDoc::SaveAliasMode(bool on) {
    config_.general.aliasMode = on;
    auto db = OpenOwnDatabase(ConfPath());
    if (!db) return false;
    if (db->CanUpdate()) {
        // The map is filled on demand: the file may hold aliases the views have not asked for yet.
        if (on)
            LoadPageAliasesOnDemand(pageAliases, true, PageAliasesFolder(resultFolder, GetProjectFolder()));
        if (on && pageAliases.empty())
            config_.general.aliasMode = false; // nothing to show
        else
            WriteAliasMode(*db, on);
    }
    return true;
}

bool CDaoViewDoc::SaveTimeZone(int32_t hours) {
    config_.general.timeZone = hours;
    auto db = OpenOwnDatabase(ConfPath());
    if (!db) return false;
    return WriteTimeZone(*db, hours);
}

// ---- search engines, spiders, AOL ranges, file types ---------------------------------------

void CDaoViewDoc::LoadSearchEngines() {
    if (db_) quarn::LoadSearchEngines(*db_, config_.searchEngines);
}

bool CDaoViewDoc::SetSearchEngines(const std::vector<SearchEngineEntry>& entries) {
    config_.searchEngines = EnginesFromEntries(entries);
    return SaveSearchEngines();
}

bool CDaoViewDoc::SaveSearchEngines() {
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    const bool written = WriteSearchEngines(*db_, config_.searchEngines);
    db_->Close();
    return written;
}

void CDaoViewDoc::ResetSearchEngineCounters() {
    for (SearchEngineDef& e : config_.searchEngines)
        e.ResetScanData();
}

void CDaoViewDoc::LoadSpiderNames() {
    if (db_) quarn::LoadSpiderNames(*db_, config_.spiders);
}

void CDaoViewDoc::AddSpiderIpRange(std::string_view ip1, std::string_view ip2, std::string_view name) {
    quarn::AddSpiderIpRange(config_.spiders, ip1, ip2, name);
}

bool CDaoViewDoc::SaveSpiderNames(const std::list<SpiderDefinition>& added,
                                  const std::list<SpiderDefinition>& removed) {
    RemoveUserSpiders(config_.spiders, removed);
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    const bool written = WriteSpiderNames(*db_, added, removed);
    // The collections show what the table holds, also after a failed or refused write.
    if (!added.empty() || !removed.empty()) LoadSpiderNames();
    db_->Close();
    return written;
}

void CDaoViewDoc::LoadAOLRange() {
    if (db_) quarn::LoadAOLRange(*db_, config_.aolRanges);
}

bool CDaoViewDoc::SaveAOLRange() {
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    const bool written = WriteAOLRange(*db_, config_.aolRanges);
    db_->Close();
    return written;
}

void CDaoViewDoc::LoadFileTypes() {
    if (db_) quarn::LoadFileTypes(*db_, TheFileTypeClassifier());
}

bool CDaoViewDoc::SaveFileTypes(const std::vector<FileTypeEntry>& entries) {
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    const bool written = WriteFileTypes(*db_, entries);
    db_->Close();
    return written;
}

// ---- countries, organisations ---------------------------------------------------------------

bool CDaoViewDoc::LoadCountryGroups() { return db_ && quarn::LoadCountryGroups(*db_, config_.countryGroups); }

bool CDaoViewDoc::SaveCountryGroups() {
    auto db = OpenOwnDatabase(ConfPath());
    if (!db) return false;
    return quarn::SaveCountryGroups(*db, config_.countryGroups);
}

bool CDaoViewDoc::LoadOrganisations() { return quarn::LoadOrganisations(OrgPath(), config_.organisations); }

std::string_view CDaoViewDoc::OrganisationName(int number) const {
    return config_.organisations ? config_.organisations->Get(number) : std::string_view();
}

// ---- page titles, rated websites, transmit permission -----------------------------------------

void CDaoViewDoc::LoadHtmlTitles() {
    if (db_) quarn::LoadHtmlTitles(*db_, config_.pageTitles);
}

bool CDaoViewDoc::SaveHtmlTitles() {
    if (!ReopenDatabase(db_.get(), ConfPath())) return false;
    WriteHtmlTitles(*db_, config_.pageTitles, reportHtmlFiles);
    db_->Close();
    return true;
}

void CDaoViewDoc::LoadBannedWebsites() {
    if (db_) quarn::LoadBannedWebsites(*db_, config_.ratedWebsites);
}

void CDaoViewDoc::SaveBannedWebsite(const std::map<std::string, int16_t>& websites) {
    auto db = OpenOwnDatabase(ConfPath());
    if (!db) return;
    WriteBannedWebsites(*db, config_.ratedWebsites, websites);
}

int CDaoViewDoc::LoadPermissionToTransmit() { return quarn::LoadPermissionToTransmit(ConfPath()); }

void CDaoViewDoc::SavePermissionToTransmit(int answer) {
    quarn::SavePermissionToTransmit(ConfPath(), answer);
}

// ---- report look-up maps ------------------------------------------------------------------

void CDaoViewDoc::ClearReportMaps() {
    pageNameToId.clear();
    inboundBlockOffsets.clear();
    outboundBlockOffsets.clear();
    pageIdToName.clear();
    rowChartFigures.clear();
}

int32_t CDaoViewDoc::FindIdInNameMap(const std::string& name) const {
    auto it = pageNameToId.find(name);
    return it == pageNameToId.end() ? -1 : it->second;
}

// ---- log files and "RepInfo.inf" ------------------------------------------------------------

void CDaoViewDoc::AddLogFile(std::u16string entry) { logFiles.push_back(std::move(entry)); }

void CDaoViewDoc::MoveLogFileToFront(const std::u16string& entry) {
    auto it = std::find(logFiles.begin(), logFiles.end(), entry);
    if (it == logFiles.end())
        logFiles.push_front(entry);
    else
        logFiles.splice(logFiles.begin(), logFiles, it);
}

bool CDaoViewDoc::CheckCumulDateRange(int32_t firstRecordTime, int32_t /*unused*/) {
    storedFirstTime = 0;
    storedLastTime = 0;
    if (cumulativeMode_ == 0) return true;
    std::vector<std::string> lines;
    if (!ReadRepInfoLines(RepInfoPath(), lines)) return true;
    storedFirstTime = static_cast<int32_t>(CAtol(Line(lines, 3)));
    storedLastTime = static_cast<int32_t>(CAtol(Line(lines, 4)));
    if (storedFirstTime != 0 && !(storedFirstTime < firstRecordTime)) return false;
    if (storedLastTime != 0 && !(storedLastTime < firstRecordTime)) return false;
    return true;
}

void CDaoViewDoc::WriteRepInfo(int32_t firstTime, int32_t lastTime) {
    if (cumulativeMode_ == 0) return;
    std::vector<std::string> lines;
    const bool exists = ReadRepInfoLines(RepInfoPath(), lines);
    // Before the first cumulative scan the file holds the main page on line 4; afterwards the
    // two times are lines 4 and 5 and the main page line 6.
    const bool hasTimes = lines.size() >= 6;
    int32_t first = hasTimes ? static_cast<int32_t>(CAtol(lines[3])) : 0;
    int32_t last = hasTimes ? static_cast<int32_t>(CAtol(lines[4])) : 0;
    const std::string mainPage = hasTimes ? lines[5] : exists ? Line(lines, 3) : mainPage_;
    if (firstTime != 0 && (first == 0 || firstTime < first)) first = firstTime;
    if (lastTime != 0 && (last == 0 || lastTime > last)) last = lastTime;
    std::vector<std::string> out;
    out.push_back(exists ? Line(lines, 0) : std::to_string(cumulativeMode_));
    out.push_back(exists ? Line(lines, 1) : CurrentSite().siteDomain);
    out.push_back(Line(lines, 2));
    out.push_back(std::to_string(first));
    out.push_back(std::to_string(last));
    out.push_back(mainPage);
    if (WriteRepInfoLines(RepInfoPath(), out)) {
        storedFirstTime = first;
        storedLastTime = last;
    } else {
        ShowMessage("Cannot write " + RepInfoPath().string(), MsgIcon::Exclamation);
    }
}

void CDaoViewDoc::SetDefaultPageNames(std::string_view pageName) {
    if (pageName.empty()) return;
    mainPage_.assign(pageName);
    CurrentSite().SetDefaultPageName(pageName);
}

} // namespace quarn
