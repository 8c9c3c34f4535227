// Records of a store table: page placement, selects, last record, freed pages and updates.
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <numeric>
#include <set>
#include <stdexcept>

#include "StoreFixture.h"
#include "store/PackedRecords.h"

namespace quarn::test {
namespace {

using StoreRecords = StoreTest;

// The first data page of a table whose first definition page is at defPage.
std::int32_t FirstDataPage(const std::string& b, std::size_t defPage) {
    return le::GetI32(b.data() + defPage + 72);
}

// The data pages of a chain, following the links in the file's bytes from the first.
std::vector<std::int32_t> Chain(const std::string& b, std::int32_t first, std::int32_t last) {
    std::vector<std::int32_t> pages;
    for (std::int32_t p = first; p != 0 && pages.size() < 1000; p = le::GetI32(b.data() + p)) {
        pages.push_back(p);
        if (p == last) break;
    }
    return pages;
}

std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t n) {
    std::vector<std::uint32_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST_F(StoreRecords, FirstRecordStartsADataPageAtOffsetFour) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    const unsigned char rec[9] = {' ', 7, 0, 0, 0, 70, 0, 0, 0};
    ASSERT_EQ(db.insertRecord(path, "T", rec, 9), 0);
    const std::string b = Bytes();
    ASSERT_EQ(b.size(), 3072u + 32768u);
    EXPECT_EQ(I32At(b, 3072), 0);
    EXPECT_EQ(b.substr(3076, 9), std::string(reinterpret_cast<const char*>(rec), 9));
    EXPECT_EQ(I32At(b, 1024 + 56), 3072 + 4 + 9); // write position
    EXPECT_EQ(I32At(b, 1024 + 60), 3076);         // last record
    EXPECT_EQ(I32At(b, 1024 + 68), 3072);
    EXPECT_EQ(I32At(b, 1024 + 72), 3072);
    EXPECT_EQ(I32At(b, 1024 + 76), 1);
    EXPECT_EQ(I32At(b, 36), 3072 + 32768);
}

// Records fill a page only while they end at or before byte 32767: with length 5 a page holds
// 6,552 records; with length 8,191 the fourth would end at 32,768 and goes to the next page.
TEST_F(StoreRecords, RecordsNeverReachTheLastByteOfAPage) {
    struct Case {
        int textWidth; // 0: PRIMARY_KEY alone
        int length;
        std::uint32_t count;
        std::uint32_t onFirstPage;
        bool singly;
    } cases[] = {
        {0, 5, 6553, 6552, false},
        {8186, 8191, 4, 3, false},
        {8186, 8191, 4, 3, true},
        {8182, 8187, 5, 4, true}, // ends at 32,752: four fit
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string table = "T" + std::to_string(n++);
        SCOPED_TRACE(table);
        FieldList fields{PrimaryKeyField()};
        if (c.textWidth) fields.push_back(FieldDescriptor(FT_TEXT, c.textWidth, "TEXT"));
        ASSERT_EQ(db.createTable(path, table, fields), 0);
        std::vector<unsigned char> rec(static_cast<std::size_t>(c.length), 'x');
        std::vector<unsigned char> block;
        for (std::uint32_t k = 0; k < c.count; ++k) {
            rec[0] = ' ';
            le::PutU32(rec.data() + 1, k);
            if (c.singly)
                ASSERT_EQ(db.insertRecord(path, table, rec.data(), c.length), 0);
            else
                block.insert(block.end(), rec.begin() + 1, rec.end());
        }
        if (!c.singly) {
            ASSERT_EQ(db.insertRecordBlock(path, table, block.data(), c.count, c.length - 1), 0);
        }
        FieldList got;
        ASSERT_EQ(db.getFieldsFromTable(path, table, got), 0);
        const std::string b = Bytes();
        // The table's first definition page: the header's last one (created last).
        const std::int32_t def = I32At(b, 40);
        const std::int32_t first = I32At(b, static_cast<std::size_t>(def) + 72);
        const std::int32_t second = I32At(b, static_cast<std::size_t>(first));
        ASSERT_NE(second, 0);
        EXPECT_EQ(I32At(b, static_cast<std::size_t>(second) + 5), static_cast<std::int32_t>(c.onFirstPage));
        const std::size_t lastOnFirst = static_cast<std::size_t>(first) + 4 + (c.onFirstPage - 1) * c.length;
        EXPECT_LE(lastOnFirst - first + c.length, 32767u);
        EXPECT_EQ(I32At(b, lastOnFirst + 1), static_cast<std::int32_t>(c.onFirstPage - 1));
        Reopen();
        EXPECT_EQ(SelectKeys(table), Range(0, c.count));
    }
}

// Records of length 7 leave 4 bytes after the last one of each page. However the inserts cut a
// table's records (one at a time, across a page's end, more pages than one write takes), its
// pages hold the same bytes: the records, links to the next page and zeros everywhere else.
TEST_F(StoreRecords, PagesHoldTheSameBytesHoweverTheInsertsCutTheRecords) {
    constexpr std::uint32_t kPerPage = (32767 - 4) / 7;  // 4,680
    constexpr std::uint32_t kCount = 70 * kPerPage + 11; // 71 pages: past one write's 64
    const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 2, "T")};
    std::vector<unsigned char> block(kCount * 6);
    for (std::uint32_t k = 0; k < kCount; ++k) {
        le::PutU32(block.data() + k * 6, k);
        block[k * 6 + 4] = static_cast<unsigned char>('a' + k % 26);
        block[k * 6 + 5] = 0xFF;
    }
    const std::vector<std::vector<std::uint32_t>> cuts = {
        {kCount}, {1, 4679, kCount - 4680}, {kPerPage + 1, 64 * kPerPage, kCount - 65 * kPerPage - 1}};
    std::vector<std::string> pages;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        const std::string table = "T" + std::to_string(c);
        ASSERT_EQ(db.createTable(path, table, fields), 0);
        std::uint32_t at = 0;
        for (const std::uint32_t n : cuts[c]) {
            ASSERT_EQ(db.insertRecordBlock(path, table, block.data() + at * 6, n, 6), 0);
            at += n;
        }
        ASSERT_EQ(at, kCount);
        const std::string b = Bytes();
        const std::int32_t def = I32At(b, 40);
        const auto chain = Chain(b, FirstDataPage(b, static_cast<std::size_t>(def)),
                                 I32At(b, static_cast<std::size_t>(def) + 68));
        ASSERT_EQ(chain.size(), 71u) << table;
        std::string mine;
        for (std::size_t k = 0; k < chain.size(); ++k) {
            std::string page = b.substr(static_cast<std::size_t>(chain[k]), 32768);
            EXPECT_EQ(le::GetI32(page.data()), k + 1 < chain.size() ? chain[k + 1] : 0)
                << table << " page " << k;
            const std::size_t used = 4 + 7 * (k + 1 < chain.size() ? kPerPage : 11);
            EXPECT_EQ(page.find_first_not_of('\0', used), std::string::npos) << table << " page " << k;
            mine += page.substr(4);
        }
        pages.push_back(mine);
    }
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
    Reopen();
    EXPECT_EQ(SelectKeys("T2"), Range(0, kCount));
}

// Records made in place a page's run at a time are stored as the same records inserted from a
// list: across pages, after a page begun by an earlier insert, and cut or padded to the
// table's record size.
TEST_F(StoreRecords, RecordsMadeInPlaceEqualTheSameRecordsInsertedFromAList) {
    const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_NUMERIC, 4, "A"),
                           FieldDescriptor(FT_TEXT, 9, "B")};
    const auto record = [](std::size_t i, unsigned char* r, std::size_t size) {
        for (std::size_t b = 0; b < size; ++b)
            r[b] = static_cast<unsigned char>(i * 31 + b * 7 + 1);
    };
    for (const int size : {17, 12, 23}) {
        SCOPED_TRACE(size);
        const auto us = static_cast<std::size_t>(size);
        for (const char* table : {"RUNS", "LIST"})
            ASSERT_EQ(db.createTable(path, table, fields), 0);
        for (const std::size_t count : {std::size_t{5}, std::size_t{4000}}) {
            std::vector<unsigned char> block(count * us);
            for (std::size_t i = 0; i < count; ++i)
                record(i, block.data() + i * us, us);
            ASSERT_EQ(db.insertRecordBlock(path, "LIST", block.data(), count, size), 0);
            std::vector<std::size_t> runs;
            ASSERT_EQ(db.insertRecordRuns(
                          path, "RUNS", count, size,
                          [&](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
                              runs.push_back(n);
                              for (std::size_t r = 0; r < n; ++r) {
                                  for (std::size_t b = 0; b < us; ++b)
                                      ASSERT_EQ(dst[r * stride + b], 0);
                                  record(first + r, dst + r * stride, us);
                              }
                          }),
                      0);
            EXPECT_EQ(std::accumulate(runs.begin(), runs.end(), std::size_t{0}), count);
            EXPECT_LT(runs.size(), count / 100 + 3) << "a call per page, not per record";
        }
        DBResultSet a(fields), b(fields);
        ASSERT_EQ(db.select(path, "RUNS", a.getRecordSize(), a), 0);
        ASSERT_EQ(db.select(path, "LIST", b.getRecordSize(), b), 0);
        ASSERT_EQ(a.getCount(), 4005u);
        ASSERT_EQ(b.getCount(), 4005u);
        for (std::size_t i = 0; i < a.getCount(); ++i)
            ASSERT_EQ(std::memcmp(a.getRecord(i), b.getRecord(i), 17), 0) << i;
        for (const char* table : {"RUNS", "LIST"}) {
            db.selectDatabase(path);
            ASSERT_EQ(db.dropTable(table), 0);
        }
    }
}

// Records made whole in place leave the same file as the same records made over cleared pages:
// every byte that no record covers (links, page ends) is cleared.
TEST_F(StoreRecords, WholeRecordsMadeInPlaceLeaveTheSameFile) {
    const std::filesystem::path other = dir / "Other.db";
    ASSERT_EQ(db.createDatabase(other), 0);
    ASSERT_EQ(db.openDatabase(other), 0);
    for (const auto& p : {path, other})
        ASSERT_EQ(db.createTable(p, "T", KeyValueFields()), 0);
    std::uint32_t next = 1;
    // 3,640 records fill a page: the next insert starts a page of its own.
    for (const std::size_t count :
         {std::size_t{3640}, std::size_t{3}, std::size_t{7000}, std::size_t{20000}}) {
        const auto fill = [&](std::size_t first, std::size_t n, unsigned char* dst, std::size_t stride) {
            for (std::size_t r = 0; r < n; ++r) {
                le::PutU32(dst + r * stride, next + static_cast<std::uint32_t>(first + r));
                le::PutU32(dst + r * stride + 4, 0xFFFFFFFFu);
            }
        };
        ASSERT_EQ(db.insertRecordRuns(path, "T", count, 8, fill, false), 0);
        ASSERT_EQ(db.insertRecordRuns(other, "T", count, 8, fill, true), 0);
        next += static_cast<std::uint32_t>(count);
        ASSERT_EQ(ReadFileBytes(path), ReadFileBytes(other)) << count;
    }
}

// Records whose making fails part-way (here on the second page's run) leave the table as it
// was, on disk too, and the next insert goes on from there.
TEST_F(StoreRecords, RecordsThatCannotBeMadeLeaveTheTableAsItWas) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", Range(1, 10));
    const auto fillFrom = [](std::uint32_t from, bool failSecond) {
        return [from, failSecond, runs = 0](std::size_t first, std::size_t n, unsigned char* dst,
                                            std::size_t stride) mutable {
            if (failSecond && ++runs == 2) throw std::runtime_error("no room");
            for (std::size_t r = 0; r < n; ++r) {
                le::PutU32(dst + r * stride, from + static_cast<std::uint32_t>(first + r));
                le::PutU32(dst + r * stride + 4, 7);
            }
        };
    };
    EXPECT_THROW(db.insertRecordRuns(path, "T", 9000, 8, fillFrom(100, true)), std::runtime_error);
    EXPECT_EQ(db.getNbRecords(path, "T"), 10);
    EXPECT_EQ(SelectKeys("T"), Range(1, 10));
    Reopen();
    EXPECT_EQ(SelectKeys("T"), Range(1, 10));
    ASSERT_EQ(db.insertRecordRuns(path, "T", 5000, 8, fillFrom(11, false)), 0);
    Reopen();
    EXPECT_EQ(SelectKeys("T"), Range(1, 5010));
}

TEST_F(StoreRecords, LastRecordIsTheOneWrittenLast) {
    ASSERT_EQ(db.createTable(path, "BULK", KeyValueFields()), 0);
    ASSERT_EQ(db.createTable(path, "ONE", KeyValueFields()), 0);
    InsertKeys("BULK", Range(1, 4000));
    InsertKeys("BULK", Range(4001, 2000)); // crosses into a second page
    for (std::uint32_t k = 1; k <= 5; ++k) {
        unsigned char rec[9] = {' '};
        le::PutU32(rec + 1, k);
        ASSERT_EQ(db.insertRecord(path, "ONE", rec, 9), 0);
    }
    Reopen();
    for (auto [table, key] : {std::pair<const char*, std::uint32_t>{"BULK", 6000}, {"ONE", 5}}) {
        DBResultSet rs(KeyValueFields());
        EXPECT_EQ(db.getLastRecord(path, table, rs), 1) << table;
        EXPECT_EQ(KeysOf(rs), std::vector<std::uint32_t>{key}) << table;
    }
}

TEST_F(StoreRecords, EmptyAndMissingTables) {
    ASSERT_EQ(db.createTable(path, "EMPTY", KeyValueFields()), 0);
    DBResultSet rs(KeyValueFields());
    EXPECT_EQ(db.select(path, "EMPTY", 8, rs), -1);
    EXPECT_EQ(db.getNbRecords(path, "EMPTY"), 0);
    EXPECT_EQ(db.getLastRecord(path, "EMPTY", rs), 0);
    EXPECT_EQ(db.select(path, "NONE", 8, rs), -1);
    EXPECT_EQ(db.getNbRecords(path, "NONE"), -1);
    EXPECT_EQ(db.getLastRecord(path, "NONE", rs), -1);
    EXPECT_EQ(rs.getCount(), 0u);
    int visited = 0;
    EXPECT_EQ(db.forEachRecord(path, "EMPTY", [&](const unsigned char*) { ++visited; }), -1);
    EXPECT_EQ(db.forEachRecord(path, "NONE", [&](const unsigned char*) { ++visited; }), -1);
    EXPECT_EQ(visited, 0);
}

// Over two pages with a deleted record between, the visit hands over the bytes select copies, in
// the same order.
TEST_F(StoreRecords, ForEachRecordVisitsWhatSelectReturns) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", Range(1, 8000));
    const std::int32_t page = FirstDataPage(Bytes(), 1024);
    ASSERT_EQ(db.UpdateRecords(path, "T", {OffsetWrite{page + 4 + 9, {'*'}}}, 1, true), 0);
    DBResultSet set(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, set), 0);
    ASSERT_EQ(set.getCount(), 7999u);
    std::vector<std::string> visited;
    ASSERT_EQ(db.forEachRecord(
                  path, "T",
                  [&](const unsigned char* r) { visited.emplace_back(reinterpret_cast<const char*>(r), 8); }),
              0);
    ASSERT_EQ(visited.size(), set.getCount());
    std::size_t i = 0;
    for (bool ok = set.moveFirst(); ok; ok = set.moveNext(), ++i)
        ASSERT_EQ(visited[i], std::string(reinterpret_cast<const char*>(set.getCurrentRecord()), 8)) << i;
}

TEST_F(StoreRecords, ContiguousAndListSelectsAgree) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", Range(100, 9000));
    DBResultSet list(KeyValueFields()), flat(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, list), 0);
    ASSERT_EQ(db.select(path, "T", 8, flat, true), 0);
    EXPECT_FALSE(list.isContiguous());
    EXPECT_TRUE(flat.isContiguous());
    ASSERT_EQ(list.getCount(), 9000u);
    ASSERT_EQ(flat.getCount(), 9000u);
    bool a = list.moveFirst(), b = flat.moveFirst();
    for (; a && b; a = list.moveNext(), b = flat.moveNext())
        ASSERT_EQ(std::memcmp(list.getCurrentRecord(), flat.getCurrentRecord(), 8), 0);
    EXPECT_EQ(a, b);
}

// Packed records land in the table as the same records written one after the other.
TEST_F(StoreRecords, PackedRecordsAreStoredAsTheirBytes) {
    const FieldList fields = {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 200, "TEXT"),
                              FieldDescriptor(FT_NUMERIC, 4, "N")};
    const int size = 4 + 200 + 4;
    ASSERT_EQ(db.createTable(path, "PLAIN", fields), 0);
    ASSERT_EQ(db.createTable(path, "PACKED", fields), 0);
    std::vector<unsigned char> block;
    PackedRecords packed(size);
    for (std::uint32_t k = 0; k < 3000; ++k) {
        std::vector<unsigned char> r(static_cast<std::size_t>(size), 0);
        le::PutU32(r.data(), k);
        const std::string text = "/page" + std::to_string(k * 7) + ".html";
        std::copy(text.begin(), text.end(), r.begin() + 4 + (k % 3) * 50);
        le::PutU32(r.data() + 204, k % 5 == 0 ? 0 : k);
        block.insert(block.end(), r.begin(), r.end());
        packed.Add(r.data());
    }
    ASSERT_EQ(db.insertRecordBlock(path, "PLAIN", block.data(), 3000, size), 0);
    ASSERT_EQ(db.insertRecords(path, "PACKED", packed), 0);
    Reopen();
    DBResultSet plain(size), fromPacked(size);
    ASSERT_EQ(db.select(path, "PLAIN", size, plain), 0);
    ASSERT_EQ(db.select(path, "PACKED", size, fromPacked), 0);
    ASSERT_EQ(fromPacked.getCount(), 3000u);
    for (std::size_t i = 0; i < 3000; ++i)
        ASSERT_EQ(std::memcmp(plain.getRecord(i), fromPacked.getRecord(i), static_cast<std::size_t>(size)), 0)
            << i;
}

TEST_F(StoreRecords, FreedPagesAreReusedBeforeTheFileGrows) {
    ASSERT_EQ(db.createTable(path, "OLD", {PrimaryKeyField()}), 0);
    std::vector<unsigned char> keys(4 * 8000, 0);
    ASSERT_EQ(db.insertRecordBlock(path, "OLD", keys.data(), 8000, 4), 0); // two pages
    const std::int32_t oldFirst = FirstDataPage(Bytes(), 1024);
    ASSERT_EQ(db.dropTable("OLD"), 0);
    const std::size_t size = Bytes().size();
    ASSERT_EQ(db.createTable(path, "NEW", {PrimaryKeyField()}), 0);
    ASSERT_EQ(db.insertRecordBlock(path, "NEW", keys.data(), 8000, 4), 0);
    std::string b = Bytes();
    EXPECT_EQ(b.size(), size + 2048) << "only the new definition page was appended";
    const std::int32_t def = I32At(b, 40);
    EXPECT_EQ(FirstDataPage(b, static_cast<std::size_t>(def)), oldFirst);
    ASSERT_EQ(db.insertRecordBlock(path, "NEW", keys.data(), 8000, 4), 0);
    EXPECT_EQ(Bytes().size(), size + 2048 + 32768) << "the third page grows the file";
}

// Two tables that grow page by page over the pages of several dropped tables: every page
// belongs to one table only and every record reads back.
TEST_F(StoreRecords, ReusedPagesGoToOneTableOnly) {
    for (const char* t : {"D1", "D2", "D3"}) {
        ASSERT_EQ(db.createTable(path, t, KeyValueFields()), 0);
        InsertKeys(t, Range(0, 9000));
    }
    ASSERT_EQ(db.dropTable("D2"), 0);
    ASSERT_EQ(db.dropTable("D1"), 0);
    ASSERT_EQ(db.createTable(path, "B", KeyValueFields()), 0);
    ASSERT_EQ(db.createTable(path, "C", KeyValueFields()), 0);
    ASSERT_EQ(db.dropTable("D3"), 0);
    for (std::uint32_t round = 0; round < 4; ++round) {
        InsertKeys("B", Range(round * 5000, 5000));
        InsertKeys("C", Range(100000 + round * 5000, 5000));
    }
    Reopen();
    EXPECT_EQ(SelectKeys("B"), Range(0, 20000));
    EXPECT_EQ(SelectKeys("C"), Range(100000, 20000));
    const std::string b = Bytes();
    // Walk the definition chain to the live tables B and C and collect their data pages.
    std::set<std::int32_t> seen;
    std::int32_t p = I32At(b, 44);
    while (p != 0) {
        const std::string name(b.data() + p + 2);
        if (b[static_cast<std::size_t>(p) + 1] == 1 && (name == "B" || name == "C")) {
            for (std::int32_t page : Chain(b, I32At(b, static_cast<std::size_t>(p) + 72),
                                           I32At(b, static_cast<std::size_t>(p) + 68)))
                EXPECT_TRUE(seen.insert(page).second) << "page " << page << " twice";
        }
        p = I32At(b, static_cast<std::size_t>(p) + 64);
    }
    EXPECT_GE(seen.size(), 8u);
}

TEST_F(StoreRecords, DeletedRecordsAreNeverSelected) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {1, 2, 3});
    const std::int32_t page = FirstDataPage(Bytes(), 1024);
    ASSERT_EQ(db.UpdateRecords(path, "T", {OffsetWrite{page + 4 + 9, {'*'}}}, 1, true), 0);
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(SelectKeys("T", true), (std::vector<std::uint32_t>{1, 3}));
    // Without the flag option the bytes land one past the offset: in the record's data.
    unsigned char nine[4];
    le::PutU32(nine, 9);
    ASSERT_EQ(db.UpdateRecords(path, "T", {OffsetWrite{page + 4, {nine, nine + 4}}}, 4, false), 0);
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{9, 3}));
}

TEST_F(StoreRecords, UpdateRecordsWritesTheSetBack) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", Range(0, 8000));
    DBResultSet rs(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, rs), 0);
    for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext())
        rs.setLong(1, rs.getLong(0) + 1);
    ASSERT_EQ(db.updateRecords(path, "T", rs), 0);
    Reopen();
    DBResultSet back(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, back), 0);
    ASSERT_EQ(back.getCount(), 8000u);
    for (bool ok = back.moveFirst(); ok; ok = back.moveNext())
        ASSERT_EQ(back.getLong(1), back.getLong(0) + 1);
}

TEST_F(StoreRecords, UpdateRecordsRefusesAnotherTablesRecords) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {1, 2, 3});
    DBResultSet rs(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, rs), 0);
    rs.moveFirst();
    rs.setLong(0, 99);
    rs.setLong(1, 5);
    const std::string before = Bytes();
    EXPECT_EQ(db.updateRecords(path, "T", rs), -1);
    EXPECT_TRUE(messages.Saw("primary key validation failed for table:T"));
    EXPECT_EQ(Bytes(), before);
}

TEST_F(StoreRecords, UpdateByPrimaryKeyTouchesOnlyMatchingKeys) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {2, 5, 7});
    PrimKeyPatches patches{{1, {0xAA, 0, 0, 0}}, {5, {0xBB, 0, 0, 0}}};
    ASSERT_EQ(db.updateRecordsWithPrimKey(path, "T", patches, 4, 9), 0);
    DBResultSet rs(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, rs), 0);
    std::vector<std::int32_t> values;
    for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext())
        values.push_back(rs.getLong(1));
    EXPECT_EQ(values, (std::vector<std::int32_t>{20, 0xBB, 70}));
}

TEST_F(StoreRecords, SelectInMapKeepsTheFirstRecordOfAText) {
    const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 6, "A"),
                           FieldDescriptor(FT_TEXT, 4, "B")};
    ASSERT_EQ(db.createTable(path, "T", fields), 0);
    DBResultSet rs(fields);
    const char* rows[][2] = {{"abc", ""}, {"abc", "x"}, {"abc", ""}, {"de", "yz"}};
    std::vector<unsigned char> block;
    for (std::uint32_t k = 0; k < 4; ++k) {
        unsigned char rec[14] = {};
        le::PutU32(rec, k);
        std::memcpy(rec + 4, rows[k][0], std::strlen(rows[k][0]));
        std::memcpy(rec + 10, rows[k][1], std::strlen(rows[k][1]));
        block.insert(block.end(), rec, rec + 14);
    }
    ASSERT_EQ(db.insertRecordBlock(path, "T", block.data(), 4, 14), 0);
    RecordOffsetMap map;
    ASSERT_EQ(db.selectInMap(path, "T", 14, rs, 1, 2, map), 0);
    const std::int32_t data = FirstDataPage(Bytes(), 1024) + 4 + 1;
    EXPECT_EQ(map, (RecordOffsetMap{{"abc", data}, {"abc+=x", data + 15}, {"de+=yz", data + 45}}));
}

TEST_F(StoreRecords, RecordListsAndReadsAtOffsets) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    unsigned char a[8] = {1}, b[8] = {2}, c[8] = {3};
    const std::vector<const unsigned char*> list{a, b, c};
    ASSERT_EQ(db.insertRecords(path, "T", list, 8, 2), 0); // count 2: the third stays out
    DBResultSet set(KeyValueFields());
    ASSERT_EQ(db.select(path, "T", 8, set), 0);
    ASSERT_EQ(db.insertRecords(path, "T", set), 0); // a set's records, in set order
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 1, 2}));
    const std::int32_t data = FirstDataPage(Bytes(), 1024) + 4 + 1;
    DBResultSet rs(KeyValueFields());
    EXPECT_EQ(db.readRecordAt(data + 9, rs), 1);
    EXPECT_EQ(KeysOf(rs), std::vector<std::uint32_t>{2});
    ASSERT_EQ(db.UpdateRecords(path, "T", {OffsetWrite{data + 9 - 1, {'*'}}}, 1, true), 0);
    EXPECT_EQ(db.readRecordAt(data + 9, rs), 0);
    EXPECT_EQ(db.readRecordAt(1 << 30, rs), -1);
    EXPECT_EQ(db.readRecordAt(3, rs), -1);
    EXPECT_EQ(rs.getCount(), 1u);
}

TEST_F(StoreRecords, DamagedDataPagesFailTheSelect) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", Range(0, 8000)); // two pages
    db.closeDatabase(path);
    const std::string good = Bytes();
    const std::int32_t first = FirstDataPage(good, 1024);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"page links to itself", [&](std::string& b) { le::PutI32(b.data() + first, first); }},
        {"page links past the end", [&](std::string& b) { le::PutI32(b.data() + first, 1 << 30); }},
        {"page links into the header", [&](std::string& b) { le::PutI32(b.data() + first, 8); }},
        {"chain ends early", [&](std::string& b) { le::PutI32(b.data() + first, 0); }},
        {"write position off its page", [&](std::string& b) { le::PutI32(b.data() + 1024 + 56, 7); }},
        {"file cut inside the last page", [&](std::string& b) { b.resize(b.size() - 100); }},
    };
    for (const Case& c : cases) {
        std::string b = good;
        c.damage(b);
        const auto p = dir.Write("damaged.db", b);
        messages.Clear();
        DBInterface other;
        ASSERT_EQ(other.openDatabase(p), 0) << c.what;
        DBResultSet rs(KeyValueFields());
        EXPECT_EQ(other.select(p, "T", 8, rs), -1) << c.what;
        EXPECT_EQ(other.forEachRecord(p, "T", [](const unsigned char*) {}), -1) << c.what;
        EXPECT_TRUE(messages.Saw("is damaged")) << c.what;
        EXPECT_EQ(ReadFileBytes(p), b) << c.what;
    }
}

// A record count far above what the file holds must not size the result buffer.
TEST_F(StoreRecords, DamagedRecordCountDoesNotSizeTheSet) {
    const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 30000, "TEXT")};
    ASSERT_EQ(db.createTable(path, "T", fields), 0);
    std::vector<unsigned char> block(2 * 30004, 0);
    le::PutU32(block.data() + 30004, 1);
    ASSERT_EQ(db.insertRecordBlock(path, "T", block.data(), 2, 30004), 0);
    db.closeDatabase(path);
    std::string b = Bytes();
    le::PutI32(b.data() + 1024 + 76, 4999999);
    dir.Write("General.db", b);
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(SelectKeys("T", true), (std::vector<std::uint32_t>{0, 1}));
}

TEST_F(StoreRecords, FailedWriteIsReportedAndKeepsWhatWasStored) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {1, 2, 3});
    const std::string before = Bytes();
    // A file-size limit makes the growing write come up short, as a full disk would.
    std::vector<unsigned char> block(8 * 20000, 1);
    int insert = 0;
    WithFileSizeLimit(before.size() + 1000,
                      [&] { insert = db.insertRecordBlock(path, "T", block.data(), 20000, 8); });
    EXPECT_EQ(insert, -1);
    EXPECT_TRUE(messages.Saw("Cannot write to the store file"));
    EXPECT_EQ(db.getNbRecords(path, "T"), 3);
    Reopen();
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 3}));
    InsertKeys("T", {4});
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST_F(StoreRecords, PathThatIsNotOpenIsReportedAndThrown) {
    const auto other = dir / "other.db";
    DBResultSet rs(KeyValueFields());
    struct Case {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"select failed for table:T", [&] { db.select(other, "T", 8, rs); }},
        {"getNbRecords failed for table:T", [&] { db.getNbRecords(other, "T"); }},
        {"getLastRecord failed for table:T", [&] { db.getLastRecord(other, "T", rs); }},
        {"updateRecords failed for table:T", [&] { db.updateRecords(other, "T", rs); }},
        {"getFieldsFromTable failed for table:T",
         [&] {
             FieldList f;
             db.getFieldsFromTable(other, "T", f);
         }},
        {"select from index failed for table:T",
         [&] {
             std::uint32_t k = 0;
             db.selectFromIndex(other, "T", rs, &k, 0, true);
         }},
        {"read from index failed for table:T", [&] { db.readFromIndex(other, "T", rs, -1, 0, 1); }},
        {nullptr,
         [&] {
             const unsigned char r[9] = {' '};
             db.insertRecord(other, "T", r, 9);
         }},
        {nullptr, [&] { db.hasIndex(other, "T", 0); }},
        {nullptr, [&] { db.deleteIndex(other, "T"); }},
    };
    for (const Case& c : cases) {
        messages.Clear();
        EXPECT_THROW(c.call(), StoreError) << (c.message ? c.message : "");
        if (c.message)
            EXPECT_TRUE(messages.Saw(c.message)) << c.message;
        else
            EXPECT_TRUE(messages.shown().empty());
        ASSERT_EQ(db.selectDatabase(path), 0);
    }
    EXPECT_EQ(db.getTableStatus(other, "T"), 1);
    EXPECT_EQ(db.createTable(other, "T", KeyValueFields()), -1);
    EXPECT_EQ(db.createIndex(other, "T", 0, false, false), 2);
    EXPECT_FALSE(std::filesystem::exists(other));
}

} // namespace
} // namespace quarn::test
