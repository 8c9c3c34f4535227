#include "reports/SpiderPages.h"

#include <cstdio>
#include <ctime>
#include <map>

#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"

namespace quarn {

namespace {

constexpr int kUrlIdField = 4;
constexpr int kTimeInField = 5;
constexpr int kQueryIdField = 9;
constexpr int kSessionField = 1;

} // namespace

std::string SpiderTimeText(std::int32_t timeIn) {
    if (timeIn == -1) return "?";
    std::tm t{};
    SecondsToDate(timeIn, t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::optional<std::vector<SpiderPageRecord>>
CollectSessionPages(const std::filesystem::path& clickPathStore,
                    const std::vector<std::int32_t>& sessionIds) {
    DBInterface store;
    if (store.openDatabase(clickPathStore) != 0) return std::nullopt;
    // Pages and hits come from the same store, so every page id names the page it was given.
    LoadPageTable(clickPathStore, nullptr);
    const TextDictionary& pages = TheLookupCaches().pages;
    std::map<std::int32_t, std::string> queries;
    if (store.getTableStatus(clickPathStore, kQueryExtTable.table) == 0) {
        store.selectDatabase(clickPathStore);
        ReadNumberedTexts(store, kQueryExtTable, [&](std::int32_t id, std::string_view text) {
            queries.emplace(id, std::string(text));
        });
    }
    FieldList fields;
    if (store.getFieldsFromTable(clickPathStore, kClickPathDetailTable, fields) != 0) {
        store.closeDatabase(clickPathStore);
        return std::nullopt;
    }
    std::vector<SpiderPageRecord> records;
    for (const std::int32_t id : sessionIds) {
        DBResultSet hits(fields);
        const int found =
            store.selectFromIndex(clickPathStore, kClickPathDetailTable, hits, &id, kSessionField, true);
        if (found < 0) {
            store.closeDatabase(clickPathStore);
            return std::nullopt;
        }
        for (bool more = hits.moveFirst(); more; more = hits.moveNext()) {
            const auto page = pages.Text(hits.getLong(kUrlIdField));
            if (!page || page->empty()) continue;
            SpiderPageRecord r{std::string(*page), hits.getLong(kTimeInField)};
            const std::int32_t query = hits.getLong(kQueryIdField);
            if (query != -1) {
                auto q = queries.find(query);
                if (q != queries.end()) r.page += "?" + q->second;
            }
            records.push_back(std::move(r));
        }
    }
    store.closeDatabase(clickPathStore);
    return records;
}

} // namespace quarn
