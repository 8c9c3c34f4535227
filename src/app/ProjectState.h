// What the document holds of the open project's database "ReportsDef.mdb": the [General]
// settings, the report definitions and the project's lists.
#pragma once

#include "config/FtpSettings.h"
#include "config/GlobalReportsDefinition.h"
#include "config/ProjectSettingTables.h"
#include "config/ProjectSettings.h"
#include "goals/ActionComeFromZone.h"

namespace quarn {

class ZoneManager;

struct ProjectState {
    ProjectSettings general;                   // [General]
    ReportDefinitionMap reportDefinitions;     // [BasicDef] with their columns, by report id
    CustReportSettings custReport;             // [CustReport]
    InternalSearchEngine internalSearchEngine; // [InternSEngine]
    QueryLists queryLists;                     // [QueryExt]
    FtpSettings ftp;                           // [FTPParams], the password from the secret store
    OtherPpcSources otherPpcSources;           // [OtherPPCSrc]
    VirtualHostMap virtualHosts;               // [list_vhosts]
    // The FTP password's store: the keyring the application installs, else this session.
    KeyringWithSessionFallback secrets;
};

// Zone-name kinds of CDaoViewDoc::GetZoneNameKind besides the country (kZoneKindCountry) and
// the unknown name (kZoneKindUnknown, -1 as a 16-bit signed number) of goals/ActionComeFromZone.h.
inline constexpr std::int16_t kZoneKindCustomZone = 1;
inline constexpr std::int16_t kZoneKindCountryGroup = 2;
inline constexpr std::int16_t kZoneKindPredefinedZone = 4;

} // namespace quarn
