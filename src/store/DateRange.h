// The period of a result store as its DATE_RANGE table gives it.
#pragma once

#include <filesystem>
#include <string>

namespace quarn {

class DBInterface;

// "%d/%d/%d" of DATE1 and DATE2 of the store's DATE_RANGE ("-" for a time outside the calendar),
// or "-" twice when the store, the table or its record is missing. A store not open through db
// is opened for the read and closed again.
void GetDateRange(const std::filesystem::path& storeFile, std::string& first, std::string& last,
                  DBInterface& db);

} // namespace quarn
