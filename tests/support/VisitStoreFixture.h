// A click-path store laid out as the scan writes it (CLPATH_MASTER of 22 fields or an older
// one of 19, CLPATH_DETAIL, TABLE_FILES_LIST, the lookup tables and the cookie and user
// indexes), for the tests of the windows that read visits back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "CalendarSeconds.h"
#include "platform/Bytes.h"
#include "reports/GlobalReports.h"
#include "store/DBInterface.h"
#include "store/LookupCaches.h"
#include "util/Calendar.h"

namespace quarn::test {

struct FixtureVisit {
    std::int32_t session = 0, cookie = 0, user = 0;
    std::uint32_t ip = 0;
    std::int32_t firstFile = -1, lastFile = -1, firstDate = -1;
    std::int16_t pages = 0, flags = 0;
    std::int32_t extref = -1, extref2 = -1, hits = 0, files = 0;
};

struct FixtureDetail {
    std::int32_t session, subId, parent, urlId, timeIn, timeOut;
    std::int16_t ext = 0, code = 200;
    std::int32_t queryId = -1;
};

struct FixtureFile {
    std::int32_t time, pageId;
    std::int16_t code = 200;
    float kb = 1.5f;
};

struct VisitStoreContent {
    std::vector<FixtureVisit> visits;
    std::vector<FixtureDetail> details;
    std::vector<std::vector<FixtureFile>> fileRecords; // TABLE_FILES_LIST records in order
    std::vector<NumberedText> pages, refererPages, queries, cookies, users, shortReferrers;
    bool oldMaster = false;            // 19 fields: no NB_HITS_FILES
    std::int32_t forcedFileCount = -1; // written as the first record's count when not -1
};

inline void WriteVisitStore(const std::filesystem::path& path, const VisitStoreContent& c) {
    DBInterface store;
    ASSERT_EQ(store.createDatabase(path), 0);
    ASSERT_EQ(store.openDatabase(path), 0);
    auto i = [](const char* n) { return FieldDescriptor(FT_NUMERIC, 4, n); };
    auto s = [](const char* n) { return FieldDescriptor(FT_NUMERIC_SHORT, 2, n); };
    // An old store's master rows end with NB_HITS.
    const FieldList master = ClickPathMasterFields(c.oldMaster ? 19 : SIZE_MAX);
    ASSERT_EQ(store.createTable(path, kClickPathMasterTable, master), 0);
    const int masterSize = c.oldMaster ? 70 : 82;
    std::int32_t key = 1;
    for (const FixtureVisit& v : c.visits) {
        std::vector<unsigned char> r(static_cast<std::size_t>(masterSize) + 1, 0);
        unsigned char* p = r.data() + 1;
        r[0] = ' ';
        const std::int32_t ints[] = {key++,       v.session,  0,
                                     v.cookie,    v.user,     static_cast<std::int32_t>(v.ip),
                                     v.firstFile, v.lastFile, v.firstDate};
        for (int k = 0; k < 9; ++k)
            le::PutI32(p + 4 * k, ints[k]);
        le::PutI16(p + 36, v.pages);
        le::PutI16(p + 38, v.flags);
        le::PutI16(p + 40, -1);
        le::PutI32(p + 42, -1);
        le::PutI32(p + 46, -1);
        le::PutI32(p + 50, -1);
        le::PutI32(p + 54, v.extref);
        le::PutI32(p + 58, v.extref2);
        le::PutI32(p + 62, -1);
        le::PutI32(p + 66, v.hits);
        if (!c.oldMaster) le::PutI32(p + 70, v.files);
        ASSERT_EQ(store.insertRecord(path, kClickPathMasterTable, r.data(), static_cast<int>(r.size())), 0);
    }
    const FieldList detail{PrimaryKeyField(), i("SESSION"),  i("SUB_ID"),      i("PARENT"),
                           i("URL_ID"),       i("TIME_IN"),  i("TIME_OUT"),    s("EXT"),
                           s("CODE"),         i("QUERY_ID"), i("SHORT_REF_ID")};
    ASSERT_EQ(store.createTable(path, kClickPathDetailTable, detail), 0);
    key = 1;
    for (const FixtureDetail& d : c.details) {
        unsigned char r[41] = {' '};
        const std::int32_t ints[] = {key++, d.session, d.subId, d.parent, d.urlId, d.timeIn, d.timeOut};
        for (int k = 0; k < 7; ++k)
            le::PutI32(r + 1 + 4 * k, ints[k]);
        le::PutI16(r + 29, d.ext);
        le::PutI16(r + 31, d.code);
        le::PutI32(r + 33, d.queryId);
        le::PutI32(r + 37, -1);
        ASSERT_EQ(store.insertRecord(path, kClickPathDetailTable, r, sizeof r), 0);
    }
    const FieldList files{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 32694, "IDS")};
    ASSERT_EQ(store.createTable(path, "TABLE_FILES_LIST", files), 0);
    key = 1;
    for (std::size_t n = 0; n < c.fileRecords.size(); ++n) {
        std::vector<unsigned char> r(1 + 4 + 32694, 0);
        r[0] = ' ';
        le::PutI32(&r[1], key++);
        const auto& entries = c.fileRecords[n];
        le::PutI32(&r[5], n == 0 && c.forcedFileCount != -1 ? c.forcedFileCount
                                                            : static_cast<std::int32_t>(entries.size()));
        for (std::size_t k = 0; k < entries.size(); ++k) {
            unsigned char* e = &r[9 + 14 * k];
            le::PutI32(e, entries[k].time);
            le::PutI32(e + 4, entries[k].pageId);
            le::PutI16(e + 8, entries[k].code);
            le::PutF32(e + 10, entries[k].kb);
        }
        ASSERT_EQ(store.insertRecord(path, "TABLE_FILES_LIST", r.data(), static_cast<int>(r.size())), 0);
    }
    ASSERT_EQ(AppendNumberedTexts(store, path, kPagesTable, c.pages, 1), 0);
    ASSERT_EQ(AppendNumberedTexts(store, path, kRefererPagesTable, c.refererPages, 1), 0);
    if (!c.queries.empty()) {
        ASSERT_EQ(AppendNumberedTexts(store, path, kQueryExtTable, c.queries, 1), 0);
    }
    const LookupTableLayout cookies{"TABLE_COOKIES", "NUM", "COOKIE_NAME", 60};
    if (!c.cookies.empty()) {
        ASSERT_EQ(AppendNumberedTexts(store, path, cookies, c.cookies, 1), 0);
    }
    if (!c.users.empty()) {
        ASSERT_EQ(AppendNumberedTexts(store, path, kRegUsersTable, c.users, 1), 0);
    }
    if (!c.shortReferrers.empty()) {
        ASSERT_EQ(AppendNumberedTexts(store, path, kShortReferersTable, c.shortReferrers, 1), 0);
    }
    ASSERT_EQ(store.createIndex(path, kClickPathMasterTable, 1, true, false), 0);
    ASSERT_EQ(store.createIndex(path, kClickPathDetailTable, 1, true, false), 0);
    const auto folder = DBInterface::indexFolderFor(path);
    ASSERT_EQ(store.createIndex(path, kClickPathMasterTable, 3, true, false, folder / "CLPATH_MASTERi3"), 0);
    ASSERT_EQ(store.createIndex(path, kClickPathMasterTable, 4, true, false, folder / "CLPATH_MASTERi4"), 0);
    store.closeDatabase(path);
}

} // namespace quarn::test
