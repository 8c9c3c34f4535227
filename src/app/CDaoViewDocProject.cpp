// The document's project side: the project database "ReportsDef.mdb" opened, read, upgraded
// and written through the config layer, on the document's one database object.
#include <algorithm>

#include "app/CDaoViewDoc.h"
#include "config/FieldDescriptionTables.h"
#include "config/ProjectDatabase.h"
#include "config/ReportDefinitions.h"
#include "platform/Ansi.h"
#include "util/SiteContext.h"
#include "visitors/ZoneManager.h"

namespace quarn {

namespace {

std::string SecretKeyOf(const std::u16string& projectName) {
    return FtpPasswordKey(Utf16ToUtf8(projectName));
}

} // namespace

const std::filesystem::path& CDaoViewDoc::RebuildProjectDatabasePath() {
    projectDatabasePath = GetProjectFolder() / std::string(kProjectDatabaseName);
    return projectDatabasePath;
}

void CDaoViewDoc::PointDatabaseAtProject() {
    RebuildProjectDatabasePath();
    if (db_ && db_->IsOpen() && db_->path() != projectDatabasePath) db_->Close();
}

void CDaoViewDoc::PublishProjectSettings() {
    SiteContext& site = CurrentSite();
    site.unicodeCharset = project.general.unicode;
    site.arabicCharset = project.general.arabic;
    site.queryPolicy = project.general.discardQueries;
}

bool CDaoViewDoc::OpenReportsDef() {
    RebuildProjectDatabasePath();
    return quarn::OpenReportsDef(db_, projectDatabasePath);
}

bool CDaoViewDoc::LoadReportDefinitions() {
    PointDatabaseAtProject();
    if (db_ && !EnsureOpen(*db_, projectDatabasePath)) {
        db_.reset();
        return false;
    }
    const bool ok = quarn::LoadReportDefinitions(db_, project.reportDefinitions);
    // A project database of an older version gets the definitions it lacks (report 42 among
    // them is always there).
    if (ok && db_) CompleteStandardDefinitions(*db_, project.reportDefinitions);
    reportHtmlFiles.clear();
    for (const auto& [id, d] : project.reportDefinitions)
        if (!d.HTMLFile.empty()) reportHtmlFiles.insert(d.HTMLFile);
    return ok;
}

bool CDaoViewDoc::LoadProjectGeneral() {
    PointDatabaseAtProject();
    if (db_ && !EnsureOpen(*db_, projectDatabasePath)) {
        db_.reset();
        return false;
    }
    // The program-wide cookie values stand until the project's row replaces them, and are
    // what an upgrade writes into a project that lacks the cookie columns.
    project.general.cookieName = config_.general.identityCookieName;
    project.general.alphanumCookie = config_.general.alphanumCookie;
    project.general.sessionCookieName = config_.general.sessionCookieName;
    const bool ok = quarn::LoadProjectGeneral(db_, project.general);
    if (ok) PublishProjectSettings();
    return ok;
}

bool CDaoViewDoc::LoadPercentFields() {
    PointDatabaseAtProject();
    if (db_ && !EnsureOpen(*db_, projectDatabasePath)) {
        db_.reset();
        return false;
    }
    for (auto& [id, d] : project.reportDefinitions)
        d.columns.clear();
    return quarn::LoadPercentFields(db_, project.reportDefinitions);
}

bool CDaoViewDoc::LoadProjectDatabase() {
    if (!OpenReportsDef()) return false;
    if (!LoadReportDefinitions() || !LoadProjectGeneral() || !LoadPercentFields()) return false;
    LoadInternalSearchEngine();
    LoadVirtualHosts();
    LoadOtherPPCSources(project.otherPpcSources);
    LoadQueryExt();
    LoadFtpParams();
    if (db_) db_->Close();
    return true;
}

bool CDaoViewDoc::SaveClickPathMode(bool clickPath) {
    PointDatabaseAtProject();
    return quarn::SaveClickPathMode(db_, projectDatabasePath, project.general, clickPath);
}

bool CDaoViewDoc::SaveDiscardQueries(int policy) {
    PointDatabaseAtProject();
    const bool written = quarn::SaveDiscardQueries(db_, projectDatabasePath, project.general, policy);
    CurrentSite().queryPolicy = project.general.discardQueries;
    return written;
}

bool CDaoViewDoc::SaveTrackingFile(std::string_view page) {
    PointDatabaseAtProject();
    return quarn::SaveTrackingFile(db_, projectDatabasePath, project.general, page);
}

bool CDaoViewDoc::SaveCookieSettings(bool reopen) {
    PointDatabaseAtProject();
    return quarn::SaveCookieSettings(db_, projectDatabasePath, project.general, reopen);
}

bool CDaoViewDoc::SaveSubDomain(bool subDomain) {
    PointDatabaseAtProject();
    return quarn::SaveSubDomain(db_, projectDatabasePath, project.general, subDomain, project.virtualHosts);
}

void CDaoViewDoc::SaveSubDomainTo(const std::filesystem::path& otherDatabase, bool subDomain) {
    quarn::SaveSubDomainTo(otherDatabase, project.general, subDomain, project.virtualHosts);
}

bool CDaoViewDoc::UpgradeProjectDatabase() {
    PointDatabaseAtProject();
    return quarn::UpgradeProjectDatabase(db_, projectDatabasePath, config_.general.configVersionFound);
}

int16_t CDaoViewDoc::GetZoneNameKind(std::string_view name) const {
    if (countryManager && countryManager->HasName(name)) return static_cast<int16_t>(kZoneKindCountry);
    if (customZoneManager && customZoneManager->HasName(name)) return kZoneKindCustomZone;
    if (config_.countryGroups.find(std::string(name)) != config_.countryGroups.end())
        return kZoneKindCountryGroup;
    if (predefZoneManager && predefZoneManager->HasName(name)) return kZoneKindPredefinedZone;
    return static_cast<int16_t>(kZoneKindUnknown);
}

bool CDaoViewDoc::SaveReportDefinition(int32_t id) {
    PointDatabaseAtProject();
    return quarn::SaveReportDefinition(db_, projectDatabasePath, project.reportDefinitions, id);
}

bool CDaoViewDoc::SaveReportOwnerDiscard() {
    PointDatabaseAtProject();
    return quarn::SaveReportOwnerDiscard(db_, projectDatabasePath, project.reportDefinitions);
}

bool CDaoViewDoc::WriteFieldDescriptions(std::string_view table,
                                         const std::vector<FieldReportsDefinition>& columns) {
    PointDatabaseAtProject();
    return quarn::WriteFieldDescriptions(db_, projectDatabasePath, table, columns);
}

bool CDaoViewDoc::LoadCustReport() {
    PointDatabaseAtProject();
    return quarn::LoadCustReport(db_, projectDatabasePath, project.custReport);
}

void CDaoViewDoc::SaveCustReport(bool tableExists) {
    PointDatabaseAtProject();
    quarn::SaveCustReport(db_, projectDatabasePath, project.custReport, tableExists);
}

bool CDaoViewDoc::LoadInternalSearchEngine() {
    PointDatabaseAtProject();
    return quarn::LoadInternalSearchEngine(db_, projectDatabasePath, project.internalSearchEngine);
}

void CDaoViewDoc::SaveInternalSearchEngine(bool tableExists, InternalSearchEngineEditor& dialog) {
    PointDatabaseAtProject();
    quarn::SaveInternalSearchEngine(db_, projectDatabasePath, project.internalSearchEngine, tableExists,
                                    dialog);
}

bool CDaoViewDoc::LoadQueryExt() {
    PointDatabaseAtProject();
    return quarn::LoadQueryExt(db_, projectDatabasePath, project.queryLists);
}

bool CDaoViewDoc::SaveQueryExt() {
    PointDatabaseAtProject();
    return quarn::SaveQueryExt(db_, projectDatabasePath, project.queryLists);
}

bool CDaoViewDoc::LoadFtpParams() {
    PointDatabaseAtProject();
    return quarn::LoadFtpParams(db_, projectDatabasePath, project.ftp, project.secrets,
                                SecretKeyOf(GetProjectName()));
}

bool CDaoViewDoc::SaveFtpParams() {
    PointDatabaseAtProject();
    return quarn::SaveFtpParams(db_, projectDatabasePath, project.ftp, project.secrets,
                                SecretKeyOf(GetProjectName()));
}

bool CDaoViewDoc::LoadOtherPPCSources(OtherPpcSources& list) {
    PointDatabaseAtProject();
    return quarn::LoadOtherPPCSources(db_, projectDatabasePath, list);
}

bool CDaoViewDoc::SaveOtherPPCSources(const std::vector<OtherPpcSource>& list) {
    PointDatabaseAtProject();
    return quarn::SaveOtherPPCSources(db_, projectDatabasePath, list, project.otherPpcSources);
}

bool CDaoViewDoc::LoadVirtualHosts() {
    PointDatabaseAtProject();
    return quarn::LoadVirtualHosts(db_, projectDatabasePath, project.virtualHosts);
}

bool CDaoViewDoc::SaveVirtualHosts() {
    PointDatabaseAtProject();
    return quarn::SaveVirtualHosts(db_, projectDatabasePath, project.virtualHosts);
}

bool CDaoViewDoc::LoadVirtualHostsFrom(const std::filesystem::path& otherDatabase, VirtualHostMap& hosts) {
    return quarn::LoadVirtualHostsFrom(otherDatabase, hosts);
}

bool CDaoViewDoc::SaveVirtualHostsTo(const std::filesystem::path& otherDatabase,
                                     const VirtualHostMap& hosts) {
    return quarn::SaveVirtualHostsTo(otherDatabase, hosts);
}

int CDaoViewDoc::LoadGlobalFilters(GlobalFilterList& list) {
    PointDatabaseAtProject();
    if (!db_) db_ = std::make_unique<SettingsDatabase>();
    FilterProject fp{&db_, projectDatabasePath, ResultOrProjectFolder(), &project.general, currentReportId,
                     {}};
    FilterState state;
    const int read = quarn::LoadGlobalFilters(fp, state, list);
    if (db_) db_->Close();
    return read;
}

int CDaoViewDoc::SaveGlobalFiltersOfType(const GlobalFilterList& list, std::string_view name) {
    PointDatabaseAtProject();
    if (!db_) db_ = std::make_unique<SettingsDatabase>();
    FilterProject fp{&db_, projectDatabasePath, ResultOrProjectFolder(), &project.general, currentReportId,
                     {}};
    const int saved = quarn::SaveGlobalFiltersOfType(fp, run.filters, list, name);
    if (db_) db_->Close();
    return saved;
}

} // namespace quarn
