#include "output/PointVisitorRows.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/DBResultSet.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"
#include "util/ClientAddress.h"

namespace quarn {

namespace {

constexpr int kIpField = 5, kFirstDateField = 8, kPagesField = 9, kFlagsField = 10, kReferrerField = 15,
              kReferrer2Field = 16, kHitsField = 18, kHitsFilesField = 19;

std::string TimeText(std::int32_t seconds) {
    std::tm date{};
    if (seconds == -1 || !SecondsToDate(seconds, date)) return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", date.tm_year + 1900, date.tm_mon + 1,
                  date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec);
    return text;
}

} // namespace

PointVisitorRows BuildPointVisitorRows(const std::filesystem::path& clickPathStore,
                                       const std::vector<std::int32_t>& visitors,
                                       const AddressCountry& country, bool hideReferrer) {
    PointVisitorRows result;
    std::map<std::int32_t, std::string> referrers;
    LoadShortReferersById(clickPathStore, referrers);
    DBInterface db;
    FieldList fields;
    const bool open = db.openDatabase(clickPathStore) >= 0 &&
                      db.getFieldsFromTable(clickPathStore, kClickPathMasterTable, fields) == 0 &&
                      fields.size() > static_cast<std::size_t>(kHitsField);
    for (std::int32_t visitor : visitors) {
        if (visitor == -1) {
            result.rows.push_back({"Group of AOL users", "-", "-", "-"});
            continue;
        }
        DBResultSet record(fields);
        if (!open ||
            db.selectFromIndex(clickPathStore, kClickPathMasterTable, record, &visitor, 1, true) <= 0 ||
            !record.moveFirst()) {
            result.missing.push_back(visitor);
            continue;
        }
        const auto address = static_cast<std::uint32_t>(record.getLong(kIpField));
        // NB_PAGES and IS_SPIDER are 2-byte fields in the store the run writes.
        const auto flags = static_cast<std::uint16_t>(record.getInteger(kFlagsField));
        std::string ip;
        if (address == 0)
            ip = "x AOL users";
        else
            FormatIpAddress(ip, address, flags, nullptr);
        const int hitsField =
            fields.size() > static_cast<std::size_t>(kHitsFilesField) ? kHitsFilesField : kHitsField;
        std::string referrer;
        if (!hideReferrer) {
            const auto found = referrers.find(record.getLong(kReferrerField));
            if (found != referrers.end()) referrer = found->second;
            bool network = record.getLong(kReferrer2Field) != -1;
            for (const char* host : kContentNetworkHosts)
                network = network || referrer == host;
            if (network) referrer = kContentNetworkReferrer;
        }
        result.rows.push_back({ip, TimeText(record.getLong(kFirstDateField)),
                               std::to_string(static_cast<std::uint16_t>(record.getInteger(kPagesField))),
                               std::to_string(static_cast<std::uint32_t>(record.getLong(hitsField))),
                               country ? country(address, flags) : std::string(), referrer});
    }
    if (open) db.closeDatabase(clickPathStore);
    return result;
}

} // namespace quarn
