// The project database "ReportsDef.mdb": opening it as the document's database object,
// creating a missing one, reading and upgrading its [General] row, saving single settings
// and the start-up upgrade of old project databases.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "config/ProjectSettings.h"
#include "platform/SettingsDatabase.h"

namespace quarn {

// Host name -> relative path under which its pages are filed ([list_vhosts]).
using VirtualHostMap = std::map<std::string, std::string>;

// The document's one database object (null when it has none).
using DatabaseSlot = std::unique_ptr<SettingsDatabase>;

// Runs a save's statements in one transaction. On failure everything is rolled back, the
// error description is shown (exclamation icon), and with showStatement a second box shows
// the failed statement; returns false. Nothing is run when the database cannot be updated
// (returns true: nothing to report).
bool ExecuteSave(SettingsDatabase& db, const std::vector<DbStatement>& statements,
                 bool showStatement = false);

// Opens db on path when it is closed; on failure shows the database error box and returns
// false.
bool EnsureOpen(SettingsDatabase& db, const std::filesystem::path& path);

// Creates a missing project database at the current schema with the standard report
// definitions and their field-description tables. true when the file exists afterwards.
bool EnsureProjectDatabase(const std::filesystem::path& path);
// Writes the current schema and the standard definitions into an empty, open database.
void WriteProjectTemplate(SettingsDatabase& db);
// An older project database may lack standard definitions the system knows now (the custom
// report 42, for one): each one missing from defs and from [BasicDef] joins defs and, when the
// database can be updated, [BasicDef] with its field-description table (one already there is
// kept). Columns are read afterwards, as for every definition. The ids added, ascending.
std::vector<std::int32_t> CompleteStandardDefinitions(SettingsDatabase& db, ReportDefinitionMap& defs);

// CDaoViewDoc::OpenReportsDef: a new object open on path replaces slot's. false after the
// error box.
bool OpenReportsDef(DatabaseSlot& slot, const std::filesystem::path& path);

// CDaoViewDoc::LoadProjectGeneral on the open database of slot. Missing columns are added
// (groups of the upgrade) when the database can be updated. false after a database error:
// then the database is closed, the error box shown and slot left empty.
bool LoadProjectGeneral(DatabaseSlot& slot, ProjectSettings& settings);

// Single-setting savers: the value is stored in settings first; a database object is made
// for the save when slot has none and released again afterwards. true when the row was
// written (false on a database that cannot be updated or after a failed statement).
bool SaveClickPathMode(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                       bool clickPath);
bool SaveDiscardQueries(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                        int policy);
bool SaveTrackingFile(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                      std::string_view page);

// CDaoViewDoc::SaveCookieSettings. With reopen the database is (re)opened on path first and
// closed at the end, and the character-set switches are written too. false without a
// database object, when it cannot be opened or updated, or after a failed statement.
bool SaveCookieSettings(DatabaseSlot& slot, const std::filesystem::path& path,
                        const ProjectSettings& settings, bool reopen);

// CDaoViewDoc::SaveSubDomain: nothing without a database object. Turning sub domains off
// empties [list_vhosts] and hosts. true when the switch was written.
bool SaveSubDomain(DatabaseSlot& slot, const std::filesystem::path& path, ProjectSettings& settings,
                   bool subDomain, VirtualHostMap& hosts);
// CDaoViewDoc::SaveSubDomainTo: the same on another project's database (own object).
void SaveSubDomainTo(const std::filesystem::path& otherPath, ProjectSettings& settings, bool subDomain,
                     VirtualHostMap& hosts);

// CDaoViewDoc::UpgradeProjectDatabase with the configuration version found at start-up
// (times 100). true when the filter-scope step ran.
bool UpgradeProjectDatabase(DatabaseSlot& slot, const std::filesystem::path& path, int configVersion);

} // namespace quarn
