// A click-path store for the tests of the windows that read sessions back: TABLE_PAGES,
// TABLE_QUERY_EXT and the CLPATH_DETAIL hits of the sessions, indexed by session; the sessions'
// CLPATH_MASTER rows with their cookie and user numbers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"

namespace quarn::test {

struct FixtureHit {
    std::int32_t session, urlId, timeIn, queryId = -1;
};

inline void WriteClickPathHits(const std::filesystem::path& path, const std::vector<NumberedText>& pages,
                               const std::vector<NumberedText>& queries,
                               const std::vector<FixtureHit>& hits) {
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    ASSERT_EQ(AppendNumberedTexts(store, path, kPagesTable, pages, 1), 0);
    if (!queries.empty()) ASSERT_EQ(AppendNumberedTexts(store, path, kQueryExtTable, queries, 1), 0);
    auto i = [](const char* n) { return FieldDescriptor(FT_NUMERIC, 4, n); };
    auto s = [](const char* n) { return FieldDescriptor(FT_NUMERIC_SHORT, 2, n); };
    const FieldList fields{PrimaryKeyField(), i("SESSION"),  i("SUB_ID"),      i("PARENT"),
                           i("URL_ID"),       i("TIME_IN"),  i("TIME_OUT"),    s("EXT"),
                           s("CODE"),         i("QUERY_ID"), i("SHORT_REF_ID")};
    ASSERT_EQ(store.createTable(path, kClickPathDetailTable, fields), 0);
    std::int32_t key = 1;
    for (const FixtureHit& h : hits) {
        unsigned char rec[41] = {' '};
        const std::int32_t values[] = {key++, h.session, 0, 0, h.urlId, h.timeIn, 0};
        for (int k = 0; k < 7; ++k)
            le::PutI32(rec + 1 + 4 * k, values[k]);
        le::PutI32(rec + 1 + 32, h.queryId);
        le::PutI32(rec + 1 + 36, -1);
        ASSERT_EQ(store.insertRecord(path, kClickPathDetailTable, rec, sizeof rec), 0);
    }
    ASSERT_EQ(store.createIndex(path, kClickPathDetailTable, 1, true, false), 0);
    store.closeDatabase(path);
}

struct FixtureMaster {
    std::int32_t session, cookie, user, firstDate;
};

// Adds CLPATH_MASTER (nine fields) with one row per session to the store at path.
inline void WriteClickPathMasters(const std::filesystem::path& path,
                                  const std::vector<FixtureMaster>& sessions) {
    DBInterface store;
    ASSERT_EQ(store.openDatabase(path), 0);
    ASSERT_EQ(store.createTable(path, kClickPathMasterTable, ClickPathMasterFields(9)), 0);
    std::int32_t key = 1;
    for (const FixtureMaster& m : sessions) {
        unsigned char rec[1 + 36] = {' '};
        const std::int32_t v[] = {key++, m.session, 0, m.cookie, m.user, 0, 0, 0, m.firstDate};
        for (int k = 0; k < 9; ++k)
            le::PutI32(rec + 1 + 4 * k, v[k]);
        ASSERT_EQ(store.insertRecord(path, kClickPathMasterTable, rec, sizeof rec), 0);
    }
    store.closeDatabase(path);
}

} // namespace quarn::test
