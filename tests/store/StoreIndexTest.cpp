// Sorted index files beside a store file: their bytes, look-ups by key, by range and in key
// order, and what happens when they are missing, stale or damaged.
#include <algorithm>
#include <functional>

#include "StoreFixture.h"

namespace quarn::test {
namespace {

class StoreIndex : public StoreTest {
  protected:
    std::filesystem::path IndexPath(const std::string& table = "T") {
        return DBInterface::indexFileFor(path, table);
    }
    std::string IndexBytes(const std::string& table = "T") { return ReadFileBytes(IndexPath(table)); }

    std::vector<std::uint32_t> Lookup(std::uint32_t key, int field = 0, const std::string& table = "T") {
        DBResultSet rs(KeyValueFields());
        const int n = db.selectFromIndex(path, table, rs, &key, field, true);
        EXPECT_EQ(n, static_cast<int>(rs.getCount()));
        return KeysOf(rs);
    }

    // Records (key k, value v) in one bulk insert.
    void InsertPairs(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& rows) {
        std::vector<unsigned char> block;
        for (auto [k, v] : rows) {
            unsigned char r[8];
            le::PutU32(r, k);
            le::PutU32(r + 4, v);
            block.insert(block.end(), r, r + 8);
        }
        ASSERT_EQ(db.insertRecordBlock(path, "T", block.data(), rows.size(), 8), 0);
    }

    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    }
};

TEST(StoreIndexPaths, FolderReplacesOnlyTheFileExtension) {
    struct Case {
        const char* store;
        const char* folder;
    } cases[] = {
        {"/p/General.db", "/p/General.index"},
        {"/a.b/data", "/a.b/data.index"},
        {"/p/x.db.db", "/p/x.db.index"},
        {"/my.db/s.db", "/my.db/s.index"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DBInterface::indexFolderFor(c.store), c.folder) << c.store;
    EXPECT_EQ(DBInterface::indexFileFor("/p/General.db", "T_5"), "/p/General.index/T_5");
    for (const char* bad : {"../x", "a/b", "..", "."})
        EXPECT_TRUE(DBInterface::indexFileFor("/p/s.db", bad).empty()) << bad;
}

TEST_F(StoreIndex, FiveKeysTakeNineSlotsInKeyOrder) {
    InsertKeys("T", {30, 10, 50, 20, 40});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    const std::string b = IndexBytes();
    ASSERT_EQ(b.size(), 176u + 9 * 8);
    EXPECT_STREQ(b.data(), "T");
    EXPECT_EQ(le::GetI16(b.data() + 50), 1);
    const char* d = b.data() + 56;
    EXPECT_EQ(le::GetI16(d), 0);
    EXPECT_EQ(d[2], FT_NUMERIC);
    EXPECT_EQ(le::GetI16(d + 4), 4);
    EXPECT_EQ(d[6], 0);
    EXPECT_EQ(le::GetI32(d + 8), 5);
    EXPECT_EQ(le::GetI32(d + 12), 176);
    EXPECT_EQ(le::GetI32(d + 16), 176 + 9 * 8);
    EXPECT_EQ(le::GetI32(d + 20), 1) << "one bulk insert";
    EXPECT_EQ(std::string(b.data() + 80, 96), std::string(96, '\0'));
    const std::int32_t page = le::GetI32(Bytes().data() + 1024 + 72);
    const std::uint32_t sorted[] = {10, 20, 30, 40, 50};
    const int pageOrder[] = {1, 3, 0, 4, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(le::GetU32(b.data() + 176 + i * 8), sorted[i]);
        EXPECT_EQ(le::GetI32(b.data() + 180 + i * 8), page + 4 + pageOrder[i] * 9);
    }
    EXPECT_EQ(b.substr(176 + 40), std::string(32, '\0'));

    for (std::uint32_t k : sorted)
        EXPECT_EQ(Lookup(k), std::vector<std::uint32_t>{k}) << k;
    for (std::uint32_t k : {0u, 15u, 55u, 0xFFFFFFFFu})
        EXPECT_TRUE(Lookup(k).empty()) << k;
    std::int32_t at = 0;
    DBResultSet rs(KeyValueFields());
    std::uint32_t key = 50;
    EXPECT_EQ(db.selectFromIndex(path, "T", rs, &key, 0, false, &at), 1);
    EXPECT_EQ(at, page + 4 + 2 * 9);
}

TEST_F(StoreIndex, EmptyAndSingleRecordTables) {
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    EXPECT_EQ(IndexBytes().size(), 176u + 16385 * 8);
    EXPECT_TRUE(Lookup(0).empty());
    DBResultSet rs(KeyValueFields());
    EXPECT_EQ(db.readFromIndex(path, "T", rs, -1, 0, 1), 0);
    InsertKeys("T", {77});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    EXPECT_EQ(IndexBytes().size(), 176u + 8);
    EXPECT_EQ(Lookup(77), std::vector<std::uint32_t>{77});
    EXPECT_TRUE(Lookup(78).empty());
}

TEST_F(StoreIndex, EqualKeysInPageOrder) {
    InsertPairs({{1, 7}, {2, 3}, {3, 7}, {4, 9}, {5, 7}});
    ASSERT_EQ(db.createIndex(path, "T", 1, true, false), 0);
    EXPECT_EQ(Lookup(7, 1), (std::vector<std::uint32_t>{1, 3, 5}));
    // Every record of the key, also without going back to the first.
    DBResultSet rs(KeyValueFields());
    std::uint32_t seven = 7;
    EXPECT_EQ(db.selectFromIndex(path, "T", rs, &seven, 1, false), 3);
    ASSERT_EQ(db.createIndex(path, "T", 1, false, false), 0);
    EXPECT_EQ(Lookup(7, 1), std::vector<std::uint32_t>{1});
    EXPECT_EQ(Lookup(9, 1), std::vector<std::uint32_t>{4});
}

// Many keys at once read what one look-up per key reads, key after key, also across the blocks
// the file is read in, for repeated, missing and deleted keys.
TEST_F(StoreIndex, ManyKeysAtOnceAgreeWithOneLookUpEach) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    for (std::uint32_t i = 0; i < 60000; ++i)
        rows.emplace_back(i, (i * 7919) % 20011); // about three records a value, far apart
    InsertPairs(rows);
    const std::int32_t page = le::GetI32(Bytes().data() + 1024 + 72);
    ASSERT_EQ(db.UpdateRecords(path, "T", {OffsetWrite{page + 4 + 9 * 5, {'*'}}}, 1, true), 0);
    ASSERT_EQ(db.createIndex(path, "T", 1, true, false), 0);
    std::vector<std::int32_t> keys = {(5 * 7919) % 20011, 19999, 3, 3, 20011, 0, 12345};
    for (std::int32_t k = 20010; k >= 0; k -= 97)
        keys.push_back(k);
    DBResultSet all(KeyValueFields());
    std::vector<std::int32_t> counts;
    const int n = db.selectFromIndexForKeys(path, "T", all, keys, 1, counts);
    ASSERT_EQ(n, static_cast<int>(all.getCount()));
    ASSERT_EQ(counts.size(), keys.size());
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto one = Lookup(static_cast<std::uint32_t>(keys[i]), 1);
        EXPECT_EQ(counts[i], static_cast<std::int32_t>(one.size())) << keys[i];
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(KeysOf(all), expected);
    EXPECT_EQ(counts[4], 0); // no such value
    EXPECT_EQ(counts[0], 2); // one of its three records deleted

    // Without an index on the field nothing is read; without an index file it is reported once.
    DBResultSet none(KeyValueFields());
    EXPECT_EQ(db.selectFromIndexForKeys(path, "T", none, keys, 0, counts), 0);
    ASSERT_EQ(db.deleteIndex(path, "T"), 0);
    messages.Clear();
    EXPECT_EQ(db.selectFromIndexForKeys(path, "T", none, keys, 1, counts), -1);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.Saw("Error, cannot open index file"));
    EXPECT_EQ(counts, std::vector<std::int32_t>(keys.size(), 0));
}

TEST_F(StoreIndex, RangeReadsFromTheFirstKeyNotBelowUpToTheBound) {
    InsertPairs({{1, 30}, {2, 10}, {3, 20}});
    ASSERT_EQ(db.createIndex(path, "T", 1, true, false), 0);
    struct Case {
        std::uint32_t key;
        std::int64_t upper;
        int boundOffset;
        std::vector<std::uint32_t> keys;
    } cases[] = {
        {15, 25, 4, {3}}, {15, -1, 4, {3, 1}},     {15, 25, -1, {3, 1}},
        {20, 20, 4, {3}}, {0, 1000, 4, {2, 3, 1}}, {31, -1, -1, {}},
        {10, 5, 4, {}},   {10, 2, 0, {2}}, // bound on PRIMARY_KEY: 2 passes, 3 ends the reading
    };
    for (const Case& c : cases) {
        DBResultSet rs(KeyValueFields());
        std::int32_t at = -5;
        EXPECT_EQ(db.selectFromIndexRange(path, "T", rs, &c.key, 1, true, &at, c.upper, c.boundOffset),
                  static_cast<int>(c.keys.size()))
            << c.key << " " << c.upper;
        EXPECT_EQ(KeysOf(rs), c.keys) << c.key << " " << c.upper;
    }
}

TEST_F(StoreIndex, ReadInKeyOrderFromEitherEnd) {
    InsertKeys("T", {5, 3, 9, 1, 7});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    struct Case {
        int max;
        int direction;
        std::vector<std::uint32_t> keys;
    } cases[] = {
        {2, 0, {9, 7}},           {2, 1, {1, 3}}, {-1, 1, {1, 3, 5, 7, 9}},
        {-1, 2, {9, 7, 5, 3, 1}}, {0, 1, {}},     {10, 0, {9, 7, 5, 3, 1}},
    };
    for (const Case& c : cases) {
        DBResultSet rs(KeyValueFields());
        EXPECT_EQ(db.readFromIndex(path, "T", rs, c.max, 0, c.direction), static_cast<int>(c.keys.size()));
        EXPECT_EQ(KeysOf(rs), c.keys) << c.max << " " << c.direction;
    }
}

TEST_F(StoreIndex, TextAndDoubleKeys) {
    const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, 8, "NAME"),
                           FieldDescriptor(FT_DOUBLE, 8, "RATE")};
    ASSERT_EQ(db.createTable(path, "W", fields), 0);
    const std::pair<const char*, double> rows[] = {
        {"pear", 2.5}, {"apple", -1.0}, {"app", 10.0}, {"abcdefgh", 0.0}, {"abcdefgX", 3.0}};
    std::vector<unsigned char> block;
    std::uint32_t k = 1;
    for (auto [name, rate] : rows) {
        unsigned char r[20] = {};
        le::PutU32(r, k++);
        std::memcpy(r + 4, name, std::min<std::size_t>(8, std::strlen(name)));
        le::PutF64(r + 12, rate);
        block.insert(block.end(), r, r + 20);
    }
    ASSERT_EQ(db.insertRecordBlock(path, "W", block.data(), 5, 20), 0);
    auto find = [&](const char* text) {
        DBResultSet rs(fields);
        db.selectFromIndex(path, "W", rs, text, 1, true);
        return KeysOf(rs);
    };
    ASSERT_EQ(db.createIndex(path, "W", 1, true, false), 0);
    EXPECT_EQ(find("apple"), std::vector<std::uint32_t>{2});
    EXPECT_EQ(find("app"), std::vector<std::uint32_t>{3});
    EXPECT_TRUE(find("ap").empty());
    EXPECT_EQ(find("abcdefgh"), std::vector<std::uint32_t>{4});
    DBResultSet ordered(fields);
    ASSERT_EQ(db.readFromIndex(path, "W", ordered, -1, 1, 1), 5);
    EXPECT_EQ(KeysOf(ordered), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}))
        << "shorter text first, bytes unsigned";
    // Cutting the last byte makes the two eight-letter names one key.
    ASSERT_EQ(db.createIndex(path, "W", 1, true, true), 0);
    EXPECT_EQ(find("abcdefg"), (std::vector<std::uint32_t>{4, 5}));
    ASSERT_EQ(db.createIndex(path, "W", 2, false, false), 0);
    DBResultSet byRate(fields);
    ASSERT_EQ(db.readFromIndex(path, "W", byRate, -1, 2, 1), 5);
    EXPECT_EQ(KeysOf(byRate), (std::vector<std::uint32_t>{2, 4, 1, 5, 3}));
}

TEST_F(StoreIndex, TextKeysOfAnyWidthReadBackInTheOrderOfAStableSortOfTheirBytes) {
    // Texts that share their first eight bytes or more, equal texts, bytes above 0x7f and texts
    // shorter than their field, in fields narrower and wider than eight bytes.
    const std::vector<std::string> texts = {"/shop/items/42",
                                            "/shop/items/4",
                                            "/shop/items/42",
                                            "/shop/",
                                            "\xe9t\xe9",
                                            "/shop/items/420",
                                            "",
                                            "/a",
                                            "/shop/items/42x",
                                            "/shop/itemz",
                                            "/shop/",
                                            "\x80"};
    for (const int width : {3, 8, 20}) {
        SCOPED_TRACE(width);
        const std::string table = "W" + std::to_string(width);
        const FieldList fields{PrimaryKeyField(), FieldDescriptor(FT_TEXT, width, "NAME")};
        ASSERT_EQ(db.createTable(path, table, fields), 0);
        const std::size_t size = 4 + static_cast<std::size_t>(width);
        std::vector<unsigned char> block;
        std::vector<std::pair<std::string, std::uint32_t>> expected;
        std::uint32_t k = 1;
        for (const std::string& t : texts) {
            std::vector<unsigned char> r(size, 0);
            le::PutU32(r.data(), k);
            const std::size_t n = std::min(t.size(), static_cast<std::size_t>(width));
            std::memcpy(r.data() + 4, t.data(), n);
            block.insert(block.end(), r.begin(), r.end());
            expected.emplace_back(std::string(r.begin() + 4, r.end()), k++);
        }
        ASSERT_EQ(db.insertRecordBlock(path, table, block.data(), texts.size(), static_cast<int>(size)), 0);
        std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            return std::memcmp(a.first.data(), b.first.data(), a.first.size()) < 0;
        });
        std::vector<std::uint32_t> keys;
        for (const auto& e : expected)
            keys.push_back(e.second);
        ASSERT_EQ(db.createIndex(path, table, 1, true, false), 0);
        DBResultSet ordered(fields);
        ASSERT_EQ(db.readFromIndex(path, table, ordered, -1, 1, 1), static_cast<int>(texts.size()));
        EXPECT_EQ(KeysOf(ordered), keys);
    }
}

// Numbers in no order, many sharing a key, with every byte of the key in play: the slots hold
// each key in the order of a stable sort, the first of each key when keys are unique, and the
// slots past them are zeros up to the file's full size.
TEST_F(StoreIndex, ManyNumberKeysInNoOrderTakeTheOrderOfAStableSort) {
    struct Case {
        bool duplicates, cutLastByte;
    };
    const std::vector<std::uint32_t> mixed = [] {
        std::vector<std::uint32_t> v;
        for (std::uint32_t i = 0; i < 9000; ++i)
            v.push_back(i % 7 == 0 ? 0xFFFFFFFFu - i % 3 : (i * 2654435761u) % 60013u * 71993u);
        return v;
    }();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::uint32_t i = 0; i < mixed.size(); ++i)
        pairs.emplace_back(i + 1, mixed[i]);
    InsertPairs(pairs);
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << c.duplicates << c.cutLastByte);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected; // (key, PRIMARY_KEY)
        for (std::uint32_t i = 0; i < mixed.size(); ++i)
            expected.emplace_back(c.cutLastByte ? mixed[i] & 0x00FFFFFFu : mixed[i], i + 1);
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        if (!c.duplicates)
            expected.erase(std::unique(expected.begin(), expected.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           expected.end());
        ASSERT_EQ(db.createIndex(path, "T", 1, c.duplicates, c.cutLastByte), 0);
        const std::string b = IndexBytes();
        std::size_t room = 1;
        while (room < expected.size())
            room *= 2;
        ASSERT_EQ(b.size(), 176u + (room + 1) * 8);
        ASSERT_EQ(le::GetI32(b.data() + 56 + 8), static_cast<std::int32_t>(expected.size()));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> slots;
        DBResultSet rs(KeyValueFields());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const char* slot = b.data() + 176 + i * 8;
            rs.clearRecords();
            ASSERT_EQ(db.readRecordAt(le::GetI32(slot + 4) + 1, rs), 1);
            rs.moveFirst();
            slots.emplace_back(le::GetU32(slot), le::GetU32(rs.getCurrentRecord()));
        }
        EXPECT_EQ(slots, expected);
        EXPECT_EQ(b.substr(176 + expected.size() * 8),
                  std::string(b.size() - 176 - expected.size() * 8, '\0'));
    }
}

TEST_F(StoreIndex, NewIndexReplacesTheFileAndLookUpsFollowIt) {
    InsertPairs({{1, 100}, {2, 200}});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    EXPECT_EQ(Lookup(2), std::vector<std::uint32_t>{2});
    EXPECT_TRUE(db.hasIndex(path, "T", 0));
    InsertPairs({{3, 300}});
    EXPECT_TRUE(Lookup(3).empty()) << "inserts do not reach an index";
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    EXPECT_EQ(Lookup(3), std::vector<std::uint32_t>{3});
    ASSERT_EQ(db.createIndex(path, "T", 1, false, false), 0);
    EXPECT_FALSE(db.hasIndex(path, "T", 0));
    EXPECT_TRUE(db.hasIndex(path, "T", 1));
    EXPECT_EQ(Lookup(300, 1), std::vector<std::uint32_t>{3});
    EXPECT_EQ(Lookup(3, 0), std::vector<std::uint32_t>{}) << "no index on field 0 any more";
    // Another handle rebuilds or deletes the index file while this one holds it: this handle
    // follows the file on disk.
    DBInterface other;
    ASSERT_EQ(other.openDatabase(path), 0);
    ASSERT_EQ(other.createIndex(path, "T", 0, false, false), 0);
    ASSERT_EQ(db.selectDatabase(path), 0);
    EXPECT_EQ(Lookup(1), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(Lookup(300, 1).empty());
    ASSERT_EQ(other.deleteIndex(path, "T"), 0);
    DBResultSet rs(KeyValueFields());
    EXPECT_EQ(db.readFromIndex(path, "T", rs, -1, 0, 1), -1);
    other.closeDatabase(path);
}

TEST_F(StoreIndex, DropAndDeleteRemoveTheIndexFile) {
    InsertKeys("T", {1, 2});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    ASSERT_EQ(db.deleteIndex(path, "T"), 0);
    EXPECT_FALSE(std::filesystem::exists(IndexPath()));
    EXPECT_FALSE(db.hasIndex(path, "T", 0));
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    ASSERT_EQ(db.dropTable("T"), 0);
    EXPECT_FALSE(std::filesystem::exists(IndexPath()));
    // A table of the same name afterwards has no index of the old one.
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {5});
    EXPECT_FALSE(db.hasIndex(path, "T", 0));
    DBResultSet rs(KeyValueFields());
    std::uint32_t one = 1;
    EXPECT_EQ(db.selectFromIndex(path, "T", rs, &one, 0, true), -1);
    EXPECT_TRUE(messages.Saw("Error, cannot open index file"));
    EXPECT_THROW(db.deleteIndex(path, "NONE"), StoreError);
    EXPECT_FALSE(db.hasIndex(path, "NONE", 0));
    EXPECT_EQ(db.createIndex(path, "NONE", 0, false, false), -1);
}

TEST_F(StoreIndex, DeletedRecordsAreSkipped) {
    InsertKeys("T", {1, 2, 3});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    const std::int32_t page = le::GetI32(Bytes().data() + 1024 + 72);
    ASSERT_EQ(db.UpdateRecords(path, "T", {OffsetWrite{page + 4 + 9, {'*'}}}, 1, true), 0);
    EXPECT_TRUE(Lookup(2).empty());
    DBResultSet rs(KeyValueFields());
    EXPECT_EQ(db.readFromIndex(path, "T", rs, 2, 0, 1), 2);
    EXPECT_EQ(KeysOf(rs), (std::vector<std::uint32_t>{1, 3}));
}

TEST_F(StoreIndex, NameLeadingOutOfTheFolderGetsNoIndex) {
    const auto victim = dir.Write("victim", "keep me");
    ASSERT_EQ(db.createTable(path, "../victim", KeyValueFields()), 0);
    EXPECT_EQ(db.createIndex(path, "../victim", 0, false, false), -1);
    EXPECT_TRUE(messages.Saw("Major error: Cannot create file:"));
    ASSERT_EQ(db.dropTable("../victim"), 0);
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
}

TEST_F(StoreIndex, IndexThatCannotBeWrittenIsReported) {
    InsertKeys("T", {1});
    // A file where the index folder should be.
    dir.Write("General.index", "not a folder");
    EXPECT_EQ(db.createIndex(path, "T", 0, false, false), -1);
    EXPECT_TRUE(messages.Saw("Major error: Cannot create file:"));
    EXPECT_EQ(db.getNbRecords(path, "T"), 1);
}

// Damaged index files answer with nothing (or a failure), never with a crash.
TEST_F(StoreIndex, DamagedIndexFilesGiveNoRecords) {
    InsertKeys("T", {10, 20, 30});
    ASSERT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    const std::string good = IndexBytes();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"shorter than its header", [](std::string& b) { b.resize(100); }},
        {"entries past the end", [](std::string& b) { le::PutI32(b.data() + 56 + 8, 1 << 28); }},
        {"negative count", [](std::string& b) { le::PutI32(b.data() + 56 + 8, -4); }},
        {"start inside the header", [](std::string& b) { le::PutI32(b.data() + 56 + 12, 8); }},
        {"start past the end", [](std::string& b) { le::PutI32(b.data() + 56 + 12, 1 << 30); }},
        {"number key one byte wide", [](std::string& b) { le::PutI16(b.data() + 56 + 4, 1); }},
        {"number key zero wide", [](std::string& b) { le::PutI16(b.data() + 56 + 4, 0); }},
        {"negative key width", [](std::string& b) { le::PutI16(b.data() + 56 + 4, -8); }},
        {"type that is not indexed", [](std::string& b) { b[56 + 2] = 7; }},
        {"record offsets outside the store",
         [](std::string& b) {
             for (int i = 0; i < 3; ++i)
                 le::PutI32(b.data() + 180 + i * 8, 0x7FFFFFF0);
         }},
        {"record offsets into the header",
         [](std::string& b) {
             for (int i = 0; i < 3; ++i)
                 le::PutI32(b.data() + 180 + i * 8, 3);
         }},
    };
    for (const Case& c : cases) {
        std::string b = good;
        c.damage(b);
        dir.Write("General.index/T", b);
        DBResultSet rs(KeyValueFields());
        std::uint32_t key = 20;
        EXPECT_LE(db.selectFromIndex(path, "T", rs, &key, 0, true), 0) << c.what;
        EXPECT_LE(db.selectFromIndexRange(path, "T", rs, &key, 0, true, nullptr, -1, -1), 0) << c.what;
        EXPECT_LE(db.readFromIndex(path, "T", rs, -1, 0, 0), 0) << c.what;
        std::vector<std::int32_t> counts;
        EXPECT_LE(db.selectFromIndexForKeys(path, "T", rs, std::vector<std::int32_t>{20, 10}, 0, counts), 0)
            << c.what;
        EXPECT_EQ(rs.getCount(), 0u) << c.what;
        db.hasIndex(path, "T", 0);
    }
}

} // namespace
} // namespace quarn::test
