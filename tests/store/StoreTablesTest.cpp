// Store files and tables as wholes: opening, creating, dropping, rebuilding and renaming.
#include "StoreFixture.h"
#include "store/ReportFieldCode.h"

namespace quarn::test {
namespace {

using StoreTables = StoreTest;

TEST_F(StoreTables, OpeningTwiceOrAMissingFile) {
    EXPECT_EQ(db.openDatabase(path), 1);
    const auto missing = dir / "missing.db";
    EXPECT_EQ(db.openDatabase(missing), -1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(db.selectDatabase(missing), -1);
    EXPECT_EQ(db.selectDatabase(path), 0);
    EXPECT_EQ(db.closeDatabase(missing), 0);
    EXPECT_EQ(db.createDatabase(dir / "no-folder" / "x.db"), -1);
}

TEST_F(StoreTables, TableStatusTellsTheThreeCases) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    EXPECT_EQ(db.getTableStatus(path, "T"), 0);
    EXPECT_EQ(db.getTableStatus(dir / "other.db", "T"), 1);
    EXPECT_EQ(db.getTableStatus(path, "U"), 2);
}

TEST_F(StoreTables, DuplicateNameIsRefusedBeforeAnythingIsWritten) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {1, 2});
    const std::string before = Bytes();
    EXPECT_EQ(db.createTable(path, "T", {PrimaryKeyField()}), -1);
    EXPECT_TRUE(messages.Saw("T"));
    EXPECT_EQ(Bytes(), before);
    // Names are cut to 46 bytes, so two names alike in those are one name.
    const std::string long1 = std::string(46, 'n') + "1", long2 = std::string(46, 'n') + "2";
    ASSERT_EQ(db.createTable(path, long1, KeyValueFields()), 0);
    EXPECT_EQ(db.createTable(path, long2, KeyValueFields()), -1);
    Reopen();
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(StoreTables, LongNameIsFoundUnderItsFirst46Characters) {
    const std::string name(50, 'x');
    ASSERT_EQ(db.createTable(path, name, KeyValueFields()), 0);
    Reopen();
    EXPECT_EQ(db.getTableStatus(path, name.substr(0, 46)), 0);
    EXPECT_EQ(db.getTableStatus(path, name), 0);
    std::vector<std::string> names;
    db.getTableNames(names);
    EXPECT_EQ(names, std::vector<std::string>{name.substr(0, 46)});
}

TEST_F(StoreTables, TableNamesInNameOrder) {
    for (const char* t : {"b", "C", "a"})
        ASSERT_EQ(db.createTable(path, t, KeyValueFields()), 0);
    Reopen();
    std::vector<std::string> names{"already"};
    db.getTableNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"already", "C", "a", "b"}));
    EXPECT_TRUE(db.hasTable("a"));
    EXPECT_FALSE(db.hasTable("A"));
}

TEST_F(StoreTables, DropRecordsEveryDataPageInFreeChunks) {
    ASSERT_EQ(db.createTable(path, "T", {PrimaryKeyField()}), 0);
    std::vector<unsigned char> keys(4 * 15000, 0);
    ASSERT_EQ(db.insertRecordBlock(path, "T", keys.data(), 15000, 4), 0); // three pages
    EXPECT_FALSE(db.hasTable(DBInterface::kFreeChunksTable));
    ASSERT_EQ(db.dropTable("T"), 0);
    Reopen();
    FieldList fields;
    ASSERT_EQ(db.getFieldsFromTable(path, DBInterface::kFreeChunksTable, fields), 0);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Name(), "AVAIL_OFFSET");
    EXPECT_EQ(fields[0].type, FT_NUMERIC);
    DBResultSet rs(fields);
    ASSERT_EQ(db.select(path, DBInterface::kFreeChunksTable, 4, rs), 0);
    std::vector<std::uint32_t> pages = KeysOf(rs);
    EXPECT_EQ(pages, (std::vector<std::uint32_t>{3072, 3072 + 32768, 3072 + 2 * 32768}));
    EXPECT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
}

TEST_F(StoreTables, RecreatingAnOpenFileStartsItEmpty) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    ASSERT_EQ(db.createDatabase(path), 0);
    EXPECT_FALSE(db.isOpen(path));
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(db.getTableStatus(path, "T"), 2);
    EXPECT_EQ(Bytes().size(), 1024u);
}

TEST_F(StoreTables, RenamedAndSwappedFieldNamesLast) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {4});
    ASSERT_EQ(db.renameColumn(path, "T", 1, "HITS"), 0);
    Reopen();
    EXPECT_STREQ(db.getfieldname(path, "T", 1), "HITS");
    ASSERT_EQ(db.swapFieldNames(path, "T", 0, 1), 0);
    Reopen();
    EXPECT_STREQ(db.getfieldname(path, "T", 0), "HITS");
    EXPECT_STREQ(db.getfieldname(path, "T", 1), "PRIMARY_KEY");
    EXPECT_EQ(db.getfieldname(path, "U", 0), nullptr);
    EXPECT_EQ(db.getNbRecords(path, "T"), 1);
}

TEST(StoreReportLayout, TypeWordsDecideTheFields) {
    const std::vector<FieldReportsDefinition> columns{{2, "Pages"},   {-1, "none"},  {79, "Hits"},
                                                      {78, "KB"},     {200, "Rank"}, {0x2003, "Goal"},
                                                      {11, "unknown"}};
    FieldList fields;
    EXPECT_EQ(DBInterface::buildReportLayout(columns, fields), 4 + 255 + 4 + 8 + 2 + 25 + 4);
    struct Want {
        std::uint8_t type;
        std::int32_t width;
        const char* name;
    } want[] = {{FT_NUMERIC, 4, "PRIMARY_KEY"},
                {FT_TEXT, 255, "PAGES"},
                {FT_NUMERIC, 4, "F_NB_HITS"},
                {FT_DOUBLE, 8, "F_KB"},
                {FT_NUMERIC_SHORT, 2, "F_GOOGLE_COM"},
                {FT_TEXT, 25, "F_ACTION_3"},
                {FT_NUMERIC, 4, "NULL"}};
    ASSERT_EQ(fields.size(), std::size(want));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].type, want[i].type) << i;
        EXPECT_EQ(fields[i].width, want[i].width) << i;
        EXPECT_EQ(fields[i].Name(), want[i].name) << i;
    }
}

TEST_F(StoreTables, RestructureMovesValuesByColumnCode) {
    // Columns a, b, c are codes 79, 81, 2; d is 82.
    const std::vector<FieldReportsDefinition> before{{79, "a"}, {81, "b"}, {2, "c"}};
    const std::vector<FieldReportsDefinition> after{{2, "c"}, {82, "d"}, {79, "a"}};
    FieldList fields;
    const int size = DBInterface::buildReportLayout(before, fields);
    ASSERT_EQ(db.createTable(path, "R", fields), 0);
    DBResultSet rows(fields);
    std::vector<unsigned char> block;
    for (std::uint32_t k = 1; k <= 3; ++k) {
        std::vector<unsigned char> rec(static_cast<std::size_t>(size), 0);
        le::PutU32(rec.data(), k);
        le::PutU32(rec.data() + 4, 100 + k);
        le::PutU32(rec.data() + 8, 200 + k);
        const std::string text = "page" + std::to_string(k);
        std::memcpy(rec.data() + 12, text.data(), text.size());
        block.insert(block.end(), rec.begin(), rec.end());
    }
    ASSERT_EQ(db.insertRecordBlock(path, "R", block.data(), 3, size), 0);
    ASSERT_EQ(db.createIndex(path, "R", 0, false, false), 0);
    ASSERT_EQ(db.restructureTable(path, "R", before, after), 0);
    EXPECT_FALSE(db.hasIndex(path, "R", 0)) << "the old index described the old records";
    Reopen();
    FieldList now;
    ASSERT_EQ(db.getFieldsFromTable(path, "R", now), 0);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1].Name(), "PAGES");
    EXPECT_EQ(now[2].Name(), "F_HOUR");
    EXPECT_EQ(now[3].Name(), "F_NB_HITS");
    EXPECT_EQ(db.getNbRecords(path, "R"), 3);
    DBResultSet rs(now);
    ASSERT_EQ(db.select(path, "R", rs.getRecordSize(), rs), 0);
    std::uint32_t k = 1;
    for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext(), ++k) {
        EXPECT_EQ(rs.getLong(0), static_cast<std::int32_t>(k));
        EXPECT_EQ(rs.getText(1), "page" + std::to_string(k));
        EXPECT_EQ(rs.getLong(2), 0);
        EXPECT_EQ(rs.getLong(3), static_cast<std::int32_t>(100 + k));
    }
    EXPECT_EQ(k, 4u);
    EXPECT_EQ(db.restructureTable(path, "NONE", before, after), 0);
}

TEST_F(StoreTables, RestructureLeavesATableWithDamagedPagesAsItIs) {
    const std::vector<FieldReportsDefinition> before{{79, "a"}}, after{{81, "b"}};
    FieldList fields;
    DBInterface::buildReportLayout(before, fields);
    ASSERT_EQ(db.createTable(path, "R", fields), 0);
    InsertKeys("R", {1, 2});
    db.closeDatabase(path);
    std::string b = Bytes();
    const std::int32_t page = I32At(b, 1024 + 72);
    le::PutI32(b.data() + 1024 + 68, page + 32768); // last data page beyond the chain
    dir.Write("General.db", b);
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(db.restructureTable(path, "R", before, after), -1);
    EXPECT_TRUE(messages.Saw("is damaged"));
    EXPECT_EQ(Bytes(), b);
}

} // namespace
} // namespace quarn::test
