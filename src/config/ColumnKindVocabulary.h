// The two fixed vocabularies of the field-description tables: catalogue column names to
// stored kind names (writing) and stored kind names to report column codes (reading).
#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The stored kind name of a catalogue column name; out stays as it is for a name that has
// none (callers pass it empty).
void FieldNameToColumnKind(std::string_view catalogueName, std::string& out);
// The report column code of a stored kind name: the fixed names, then "ACTION_n"
// (0x2000 | n) and "ACTIONCUMUL_n" (0x6000 | n); 0 for any other name.
int ColumnKindToCode(std::string_view kindName);

} // namespace quarn
