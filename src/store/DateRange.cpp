#include "store/DateRange.h"

#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "util/Calendar.h"

#include <cstdio>
#include <ctime>

namespace quarn {

void GetDateRange(const std::filesystem::path& storeFile, std::string& first, std::string& last,
                  DBInterface& db) {
    first = "-";
    last = "-";
    // A store that is not open through the handle is opened for this read only; a missing file
    // gives "-" without a message.
    bool openedHere = false;
    if (!db.isOpen(storeFile)) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(storeFile, ec)) return;
        if (db.openDatabase(storeFile) != 0) return;
        openedHere = true;
    }
    try {
        FieldList fields;
        if (db.getFieldsFromTable(storeFile, "DATE_RANGE", fields) == 0 && fields.size() >= 3) {
            DBResultSet rows(fields);
            // A DATE_RANGE without a record leaves both dates "-".
            if (db.select(storeFile, "DATE_RANGE", rows.getRecordSize(), rows) == 0 && rows.moveFirst()) {
                first = FormatRangeDate(rows.getLong(1));
                last = FormatRangeDate(rows.getLong(2));
            }
        }
    } catch (const StoreError&) {
        first = "-";
        last = "-";
    }
    if (openedHere) db.closeDatabase(storeFile);
}

} // namespace quarn
