// [BasicDef] of the project database: reading every report definition into the document's
// map, saving one definition and saving the visibility of all.
#pragma once

#include <filesystem>

#include "config/GlobalReportsDefinition.h"
#include "config/ProjectDatabase.h"

namespace quarn {

// Rows read: the first 100; the first row of an id wins.
inline constexpr int kMaxReportDefinitionRows = 100;
// Texts are written through a 500-byte buffer: at most 499 bytes.
inline constexpr std::size_t kMaxWrittenDefinitionText = 499;
// The referrer-section push leaves this report alone.
inline constexpr std::int32_t kReferrerPushExcludedId = 39;

// Reads [BasicDef] on the open database of slot into defs (emptied first). On a database
// error closes the database, shows the error box, empties slot and returns false.
bool LoadReportDefinitions(DatabaseSlot& slot, ReportDefinitionMap& defs);

// CDaoViewDoc::SaveReportDefinition: writes the saved columns of defs[id] (and, for a
// referrer-section report, its exclusions to the whole section but report 39, in the
// database and in memory). false without a database object, when it cannot be opened, or
// when id is not among defs.
bool SaveReportDefinition(DatabaseSlot& slot, const std::filesystem::path& path, ReportDefinitionMap& defs,
                          std::int32_t id);

// The report tree's commands on one definition, saved afterwards by SaveReportOwnerDiscard.
// A removed report is stored with owner -2 and discard TRUE; reactivating it stores discard
// FALSE and leaves the owner as it is.
inline void DeactivateReport(GlobalReportsDefinition& d) { d.discard = true; }
inline void ReactivateReport(GlobalReportsDefinition& d) { d.discard = false; }
inline void RemoveReport(GlobalReportsDefinition& d) {
    d.discard = true;
    d.owner = GlobalReportsDefinition::kRemovedOwner;
}

// CDaoViewDoc::SaveReportOwnerDiscard: discard and owner of every definition.
bool SaveReportOwnerDiscard(DatabaseSlot& slot, const std::filesystem::path& path,
                            const ReportDefinitionMap& defs);

} // namespace quarn
