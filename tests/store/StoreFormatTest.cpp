// The bytes of a store file as written, and how damaged files are refused.
#include <functional>

#include "StoreFixture.h"
#include "store/StoreFormat.h"

namespace quarn::test {
namespace {

using storefmt::PageChecksum;

FieldList ThreeFields() {
    return {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 8, "NAME"), FieldDescriptor(FT_DOUBLE, 8, "RATE")};
}

FieldList NumberedFields(int n) {
    FieldList f{PrimaryKeyField()};
    for (int i = 1; i < n; ++i)
        f.push_back(FieldDescriptor(FT_NUMERIC, 4, "F" + std::to_string(i)));
    return f;
}

using StoreFormat = StoreTest;

TEST_F(StoreFormat, NewFileIsOneEmptyHeaderBlock) {
    const std::string b = Bytes();
    ASSERT_EQ(b.size(), 1024u);
    EXPECT_EQ(I32At(b, 0), 1024);
    EXPECT_EQ(std::string(b.data() + 4, 30), std::string("1.2") + std::string(27, '\0'));
    EXPECT_EQ(le::GetI16(b.data() + 34), 0);
    EXPECT_EQ(I32At(b, 36), 1024);
    EXPECT_EQ(I32At(b, 40), 0);
    EXPECT_EQ(I32At(b, 44), 0);
    EXPECT_EQ(b.substr(48), std::string(976, '\0'));
    std::vector<std::string> names;
    db.getTableNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(StoreFormat, FirstTableTakesTheFirstDefinitionPage) {
    ASSERT_EQ(db.createTable(path, "T", ThreeFields()), 0);
    const std::string b = Bytes();
    ASSERT_EQ(b.size(), 1024u + 2048u);
    EXPECT_EQ(le::GetI16(b.data() + 34), 1);
    EXPECT_EQ(I32At(b, 36), 3072);
    EXPECT_EQ(I32At(b, 40), 1024);
    EXPECT_EQ(I32At(b, 44), 1024);
    const char* page = b.data() + 1024;
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(page[1], 1);
    EXPECT_STREQ(page + 2, "T");
    EXPECT_EQ(le::GetI16(page + 52), 3);
    for (int off = 56; off < 84; off += 4)
        EXPECT_EQ(le::GetI32(page + off), 0) << off;
    // Descriptors at 84, 144, 204: code, padding, width, name.
    EXPECT_EQ(page[84], 5);
    EXPECT_EQ(le::GetI32(page + 88), 4);
    EXPECT_STREQ(page + 92, "PRIMARY_KEY");
    EXPECT_EQ(page[144], 2);
    EXPECT_EQ(le::GetI32(page + 148), 8);
    EXPECT_STREQ(page + 152, "NAME");
    EXPECT_EQ(page[204], 6);
    EXPECT_EQ(le::GetI32(page + 208), 8);
    // The checksum is taken over the page with 0 in its own byte.
    std::string zeroed(page, 2048);
    zeroed[2047] = 0;
    EXPECT_EQ(static_cast<unsigned char>(page[2047]),
              PageChecksum(reinterpret_cast<const unsigned char*>(zeroed.data())));
}

TEST_F(StoreFormat, ThirtyThreeFieldsTakeTwoConsecutivePages) {
    ASSERT_EQ(db.createTable(path, "WIDE", NumberedFields(33)), 0);
    std::vector<unsigned char> rec(1 + 33 * 4, 0);
    rec[0] = ' ';
    ASSERT_EQ(db.insertRecord(path, "WIDE", rec.data(), static_cast<int>(rec.size())), 0);
    const std::string b = Bytes();
    const char* p1 = b.data() + 1024;
    const char* p2 = b.data() + 3072;
    EXPECT_EQ(p1[0], 1);
    EXPECT_EQ(p2[0], 0);
    EXPECT_EQ(le::GetI32(p1 + 64), 3072);
    EXPECT_EQ(le::GetI32(p2 + 64), 0);
    EXPECT_EQ(std::string(p1 + 1, 63), std::string(p2 + 1, 63));
    EXPECT_EQ(std::string(p1 + 68, 16), std::string(p2 + 68, 16)); // data pages, record count
    EXPECT_EQ(le::GetI32(p1 + 76), 1);
    EXPECT_STREQ(p1 + 84 + 31 * 60 + 8, "F31");
    EXPECT_STREQ(p2 + 84 + 8, "F32");
    EXPECT_EQ(p2[84 + 60], 0); // no second descriptor on the continuation page
    EXPECT_EQ(I32At(b, 40), 3072);
    Reopen();
    FieldList fields;
    ASSERT_EQ(db.getFieldsFromTable(path, "WIDE", fields), 0);
    ASSERT_EQ(fields.size(), 33u);
    EXPECT_EQ(fields[32].Name(), "F32");
    EXPECT_EQ(db.getNbRecords(path, "WIDE"), 1);
}

TEST_F(StoreFormat, ChainLinksTablesInCreationOrder) {
    ASSERT_EQ(db.createTable(path, "A", NumberedFields(40)), 0); // pages 1024 and 3072
    ASSERT_EQ(db.createTable(path, "B", ThreeFields()), 0);      // page 5120
    const std::string b = Bytes();
    EXPECT_EQ(le::GetI32(b.data() + 1024 + 64), 3072);
    EXPECT_EQ(le::GetI32(b.data() + 3072 + 64), 5120);
    EXPECT_EQ(le::GetI32(b.data() + 5120 + 64), 0);
    EXPECT_EQ(I32At(b, 40), 5120);
    EXPECT_EQ(I32At(b, 44), 1024);
    Reopen();
    EXPECT_EQ(db.getTableStatus(path, "A"), 0);
    EXPECT_EQ(db.getTableStatus(path, "B"), 0);
}

TEST_F(StoreFormat, DroppedTableStaysInTheChainButIsGoneAfterReopen) {
    ASSERT_EQ(db.createTable(path, "A", ThreeFields()), 0);
    ASSERT_EQ(db.createTable(path, "B", ThreeFields()), 0);
    ASSERT_EQ(db.createTable(path, "C", ThreeFields()), 0);
    const std::string before = Bytes();
    ASSERT_EQ(db.dropTable("B"), 0);
    const std::string after = Bytes();
    EXPECT_EQ(after[3072 + 1], 0); // active byte
    EXPECT_EQ(after[3072 + 2047], before[3072 + 2047]) << "a header rewrite keeps the checksum";
    EXPECT_EQ(le::GetI16(after.data() + 34), 2);
    Reopen();
    std::vector<std::string> names;
    db.getTableNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
    // The head of the chain can go too: the tables after it are still found.
    ASSERT_EQ(db.dropTable("A"), 0);
    Reopen();
    names.clear();
    db.getTableNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"C"}));
}

TEST(StorePageChecksum, SignedSumModulo255) {
    struct Case {
        const char* what;
        std::function<void(unsigned char*)> fill;
        unsigned char expected;
    } cases[] = {
        {"zero page", [](unsigned char*) {}, 0},
        {"one byte -1", [](unsigned char* p) { p[10] = 0xFF; }, 0xFF},
        {"300 ones", [](unsigned char* p) { std::memset(p, 1, 300); }, 45},
        {"300 minus ones", [](unsigned char* p) { std::memset(p, 0xFF, 300); },
         static_cast<unsigned char>(-45)},
        {"255 ones", [](unsigned char* p) { std::memset(p, 1, 255); }, 0},
        {"own byte takes part", [](unsigned char* p) { p[2047] = 5; }, 5},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> page(2048, 0);
        c.fill(page.data());
        EXPECT_EQ(PageChecksum(page.data()), c.expected) << c.what;
    }
}

TEST_F(StoreFormat, AcceptedVersionTexts) {
    struct Case {
        const char* version;
        int open;
    } cases[] = {{"1.2", 0}, {"1.1", 0}, {"1.3", -2}, {"", -2}, {"1.2 ", -2}};
    db.closeDatabase(path);
    for (const Case& c : cases) {
        std::string b = Bytes();
        std::memset(b.data() + 4, 0, 30);
        std::memcpy(b.data() + 4, c.version, std::strlen(c.version));
        const auto p = dir.Write(std::string("v") + c.version + ".db", b);
        messages.Clear();
        DBInterface other;
        EXPECT_EQ(other.openDatabase(p), c.open) << c.version;
        EXPECT_EQ(messages.Saw("Your database format is either corrupted or not supported"), c.open != 0)
            << c.version;
        EXPECT_EQ(ReadFileBytes(p), b) << c.version;
        if (c.open == 0) {
            EXPECT_EQ(other.createTable(p, "T", ThreeFields()), 0) << c.version;
            other.closeDatabase(p);
        }
    }
}

TEST_F(StoreFormat, NewTableIsNotLinkedFromADamagedLastDefinition) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {1, 2, 3});
    db.closeDatabase(path);
    std::string b = Bytes();
    le::PutI32(b.data() + 40, 3072 + 4); // the last definition page said to be inside the data page
    dir.Write("General.db", b);
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(db.createTable(path, "U", KeyValueFields()), -1);
    EXPECT_TRUE(messages.Saw("is damaged"));
    EXPECT_EQ(Bytes(), b);
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 3}));
}

// A store with tables T (at 1024) and U (at 3072) and records in T; each case damages one
// value, and the open must refuse the file without changing it.
TEST_F(StoreFormat, DamagedDefinitionsAreRefusedAndLeftAsTheyAre) {
    ASSERT_EQ(db.createTable(path, "T", ThreeFields()), 0);
    ASSERT_EQ(db.createTable(path, "U", KeyValueFields()), 0);
    std::vector<unsigned char> rec(21, 0);
    rec[0] = ' ';
    ASSERT_EQ(db.insertRecord(path, "T", rec.data(), 21), 0);
    db.closeDatabase(path);
    const std::string good = Bytes();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"shorter than its header", [](std::string& b) { b.resize(40); }},
        {"first definition past the end", [](std::string& b) { le::PutI32(b.data() + 44, 999999); }},
        {"first definition inside the header", [](std::string& b) { le::PutI32(b.data() + 44, 100); }},
        {"chain loops back", [](std::string& b) { le::PutI32(b.data() + 3072 + 64, 1024); }},
        {"chain points past the end", [](std::string& b) { le::PutI32(b.data() + 1024 + 64, 1 << 30); }},
        {"fields run into the next table", [](std::string& b) { le::PutI16(b.data() + 1024 + 52, 40); }},
        {"fields beyond the last page", [](std::string& b) { le::PutI16(b.data() + 3072 + 52, 40); }},
        {"negative field count", [](std::string& b) { le::PutI16(b.data() + 3072 + 52, -3); }},
        {"no field at all", [](std::string& b) { le::PutI16(b.data() + 3072 + 52, 0); }},
        {"negative text width", [](std::string& b) { le::PutI32(b.data() + 1024 + 148, -5); }},
        {"record longer than a page", [](std::string& b) { le::PutI32(b.data() + 1024 + 148, 40000); }},
        {"file cut inside a definition", [](std::string& b) { b.resize(3072 + 1000); }},
    };
    for (const Case& c : cases) {
        std::string b = good;
        c.damage(b);
        const auto p = dir.Write("damaged.db", b);
        messages.Clear();
        DBInterface other;
        EXPECT_EQ(other.openDatabase(p), -2) << c.what;
        EXPECT_FALSE(other.isOpen(p)) << c.what;
        EXPECT_FALSE(messages.shown().empty()) << c.what;
        EXPECT_EQ(ReadFileBytes(p), b) << c.what;
    }
}

} // namespace
} // namespace quarn::test

namespace quarn {
namespace {

// A damaged FREE_CHUNKS may name a page still in use: handing it out would write a new table's
// records over another table's or over the definitions. Such an entry is used up, never used.
class FreeChunkFuzz : public test::StoreTest {};

TEST_F(FreeChunkFuzz, AFreedPageStillInUseIsNeverHandedOut) {
    struct Case {
        const char* name;
        bool definitionPage; // else T's data page
    } cases[] = {{"a live data page", false}, {"a definition page", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.closeDatabase(path);
        std::filesystem::remove(path);
        ASSERT_EQ(db.createDatabase(path), 0);
        ASSERT_EQ(db.openDatabase(path), 0);
        ASSERT_EQ(db.createTable(path, "T", test::KeyValueFields()), 0);
        InsertKeys("T", {1, 2, 3});
        Reopen();
        const std::string b = Bytes();
        const std::int32_t defPage = I32At(b, 44);
        const std::int32_t named =
            c.definitionPage ? defPage : I32At(b, static_cast<std::size_t>(defPage) + 72);
        ASSERT_EQ(db.createTable(path, "FREE_CHUNKS", {FieldDescriptor(FT_NUMERIC, 4, "AVAIL_OFFSET")}), 0);
        std::vector<unsigned char> entry(4);
        le::PutI32(entry.data(), named);
        ASSERT_EQ(db.insertRecordBlock(path, "FREE_CHUNKS", entry.data(), 1, 4), 0);
        Reopen();
        ASSERT_EQ(db.createTable(path, "U", test::KeyValueFields()), 0);
        InsertKeys("U", {7, 8});
        Reopen();
        EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 3}));
        EXPECT_EQ(SelectKeys("U"), (std::vector<std::uint32_t>{7, 8}));
    }
}

// The header's last-definition pointer is checked against the chain: pointing at an earlier
// table's real definition page, a new table would cut the later ones off the chain.
TEST_F(FreeChunkFuzz, ALastDefinitionPointerBehindTheChainsEndIsRefused) {
    ASSERT_EQ(db.createTable(path, "T", test::KeyValueFields()), 0);
    ASSERT_EQ(db.createTable(path, "V", test::KeyValueFields()), 0);
    InsertKeys("V", {4, 5});
    db.closeDatabase(path);
    std::string b = Bytes();
    le::PutI32(b.data() + 40, I32At(b, 44)); // T's page, a sound definition page but not the last
    dir.Write("General.db", b);
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(db.createTable(path, "U", test::KeyValueFields()), -1);
    EXPECT_TRUE(messages.Saw("is damaged"));
    EXPECT_EQ(Bytes(), b);
    EXPECT_EQ(SelectKeys("V"), (std::vector<std::uint32_t>{4, 5}));
}

} // namespace
} // namespace quarn
