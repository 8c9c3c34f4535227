// The field-description tables of the project database: the columns of each report (kind,
// caption, percentage columns), read into the definitions and rewritten from a column list.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "config/GlobalReportsDefinition.h"
#include "config/ProjectDatabase.h"

namespace quarn {

// The stored kind name of a column: PERCENT_HORIZ / PERCENT_VERT for code -1, ACTION_n and
// ACTIONCUMUL_n for goal columns, else the catalogue's column name through the writing
// vocabulary; a code the vocabulary has no name for is stored as "CODE_<code>" so that it
// reads back as the same column.
std::string ColumnKindName(const FieldReportsDefinition& column);
// The column code of a stored kind name: the reading vocabulary, and "CODE_<code>".
int StoredKindToCode(std::string_view kindName);

// Whether a name can be a field-description table: begins with "T", then letters, digits
// and '_' only (the name goes into SQL as an identifier).
bool IsFieldTableName(std::string_view name);

// CDaoViewDoc::LoadPercentFields on the open database of slot: every definition with a
// field-description table gets its columns. On a database error closes the database, shows
// the error box, empties slot and returns false (definitions read so far keep theirs).
bool LoadPercentFields(DatabaseSlot& slot, ReportDefinitionMap& defs);

// CDaoViewDoc::WriteFieldDescriptions: rewrites the named table from columns in one
// transaction. false without a database object or when it cannot be opened.
bool WriteFieldDescriptions(DatabaseSlot& slot, const std::filesystem::path& path, std::string_view tableName,
                            const std::vector<FieldReportsDefinition>& columns);

} // namespace quarn
