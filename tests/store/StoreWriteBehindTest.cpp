// Store files written behind: the writer thread makes the same files as writes in turn, reads
// see every write made before them, and a write it cannot make is reported and loses nothing
// stored before.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <stdexcept>

#include "StoreFixture.h"
#include "store/StoreFile.h"
#include "store/StoreWriter.h"

namespace quarn::test {
namespace {

namespace fs = std::filesystem;

// Holds the writer thread until released, so that what is handed to it stays undone.
class HeldWriter {
  public:
    HeldWriter() {
        std::shared_future<void> go = go_.get_future().share();
        storewriter::Submit(queue_, [go] { go.wait(); });
    }
    ~HeldWriter() { Release(); }
    void Release() {
        if (!released_) go_.set_value();
        released_ = true;
    }

  private:
    std::promise<void> go_;
    bool released_ = false;
    std::shared_ptr<storewriter::FileQueue> queue_ = std::make_shared<storewriter::FileQueue>();
};

std::vector<unsigned char> KeyBlock(std::uint32_t from, std::uint32_t n, bool descending) {
    std::vector<unsigned char> block(n * 8);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t k = descending ? from + n - 1 - i : from + i;
        le::PutU32(block.data() + i * 8, k);
        le::PutU32(block.data() + i * 8 + 4, k % 97);
    }
    return block;
}

// 3,640 key-value records fill a page: 200,000 of them take 55 pages, past one write's room
// when added to a begun page.
constexpr std::uint32_t kMany = 200000;

// Store work of every kind: tables made after others were written, inserts over several
// pages and into a begun page, single records, indexes, a dropped table whose pages are
// taken again, and records changed in place.
void MakeStore(DBInterface& db, const fs::path& path) {
    ASSERT_EQ(db.createTable(path, "A", KeyValueFields()), 0);
    auto block = KeyBlock(0, 10, false);
    ASSERT_EQ(db.insertRecordBlock(path, "A", block.data(), 10, 8), 0);
    block = KeyBlock(10, kMany, false);
    ASSERT_EQ(db.insertRecordBlock(path, "A", block.data(), kMany, 8), 0);
    const unsigned char one[9] = {' ', 0xff, 0xff, 0xff, 0x7f, 1, 0, 0, 0};
    ASSERT_EQ(db.insertRecord(path, "A", one, 9), 0);
    ASSERT_EQ(db.createIndex(path, "A", 0, false, false), 0);
    ASSERT_EQ(db.createTable(path, "B", KeyValueFields()), 0);
    block = KeyBlock(0, 9000, true);
    ASSERT_EQ(db.insertRecordBlock(path, "B", block.data(), 9000, 8), 0);
    ASSERT_EQ(db.createIndex(path, "B", 1, true, false), 0);
    ASSERT_EQ(db.selectDatabase(path), 0);
    ASSERT_EQ(db.dropTable("B"), 0);
    ASSERT_EQ(db.createTable(path, "C", KeyValueFields()), 0);
    block = KeyBlock(5, 4000, true);
    ASSERT_EQ(db.insertRecordBlock(path, "C", block.data(), 4000, 8), 0);
    FieldList fields;
    ASSERT_EQ(db.getFieldsFromTable(path, "C", fields), 0);
    DBResultSet rs(fields);
    ASSERT_EQ(db.select(path, "C", rs.getRecordSize(), rs), 0);
    for (bool ok = rs.moveFirst(); ok; ok = rs.moveNext())
        le::PutU32(rs.getCurrentRecord() + 4, 42);
    ASSERT_EQ(db.updateRecords(path, "C", rs), 0);
    ASSERT_EQ(db.createIndex(path, "C", 0, true, false), 0);
}

std::vector<std::uint32_t> KeyValues(std::uint32_t from, std::uint32_t n) {
    std::vector<std::uint32_t> keys(n);
    for (std::uint32_t i = 0; i < n; ++i)
        keys[i] = from + i;
    return keys;
}

std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadFileBytes(e.path());
    return files;
}

TEST(StoreWriteBehind, WritesBehindMakeTheFilesOfWritesInTurn) {
    enum class Way { InTurn, Behind, OpenedInScope };
    std::map<std::string, std::string> inTurn;
    for (const Way way : {Way::InTurn, Way::Behind, Way::OpenedInScope}) {
        SCOPED_TRACE(static_cast<int>(way));
        ScriptedMessages messages;
        TempDir dir;
        const fs::path path = dir / "General.db";
        {
            DBInterface db;
            ASSERT_EQ(db.createDatabase(path), 0);
            std::optional<storewriter::WritesBehind> scope;
            if (way == Way::OpenedInScope) scope.emplace();
            ASSERT_EQ(db.openDatabase(path), 0);
            if (way == Way::Behind) ASSERT_EQ(db.writeBehind(path), 0);
            MakeStore(db, path);
            ASSERT_EQ(db.closeDatabase(path), 0);
        }
        EXPECT_TRUE(messages.shown().empty());
        const auto files = FilesUnder(dir.path());
        ASSERT_EQ(files.size(), 3u); // the store and the indexes of A and C
        if (way == Way::InTurn)
            inTurn = files;
        else
            EXPECT_TRUE(files == inTurn);
    }
}

class StoreBehind : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(db.writeBehind(path), 0);
    }
};

TEST_F(StoreBehind, ReadsSeeTheWritesTheWriterHasNotMadeYet) {
    ASSERT_EQ(db.createTable(path, "A", KeyValueFields()), 0);
    ASSERT_EQ(db.settleWrites(path), 0);
    const std::size_t before = Bytes().size();
    HeldWriter held;
    auto block = KeyBlock(0, kMany, false);
    ASSERT_EQ(db.insertRecordBlock(path, "A", block.data(), kMany, 8), 0);
    block = KeyBlock(kMany, 5, false);
    ASSERT_EQ(db.insertRecordBlock(path, "A", block.data(), 5, 8), 0);
    // A table made now links from the one before, whose definition is not written yet.
    ASSERT_EQ(db.createTable(path, "B", KeyValueFields()), 0);
    const unsigned char one[9] = {' ', 9, 0, 0, 0, 90, 0, 0, 0};
    ASSERT_EQ(db.insertRecord(path, "B", one, 9), 0);
    EXPECT_EQ(Bytes().size(), before); // nothing of it is in the file yet

    EXPECT_EQ(SelectKeys("A"), KeyValues(0, kMany + 5));
    EXPECT_EQ(SelectKeys("B"), std::vector<std::uint32_t>{9});
    DBResultSet last(KeyValueFields());
    ASSERT_EQ(db.getLastRecord(path, "A", last), 1);
    EXPECT_EQ(KeysOf(last), std::vector<std::uint32_t>{kMany + 4});
    ASSERT_EQ(db.createIndex(path, "A", 0, false, false), 0);

    held.Release();
    // An index read, and a second handle opening the file, wait for the writer.
    DBResultSet found(KeyValueFields());
    const std::uint32_t key = kMany - 1;
    EXPECT_EQ(db.selectFromIndex(path, "A", found, &key, 0, false), 1);
    EXPECT_EQ(KeysOf(found), std::vector<std::uint32_t>{key});
    DBInterface other;
    ASSERT_EQ(other.openDatabase(path), 0);
    EXPECT_EQ(other.getNbRecords(path, "A"), static_cast<int>(kMany + 5));
    EXPECT_EQ(other.getNbRecords(path, "B"), 1);
    EXPECT_EQ(db.closeDatabase(path), 0);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(StoreBehind, WriteTheWriterCannotMakeIsReportedOnceAndLosesNothingStored) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {1, 2, 3});
    ASSERT_EQ(db.settleWrites(path), 0);
    const std::string stored = Bytes();
    const auto block = KeyBlock(10, 20000, false);
    int handed = 0, settled = 0;
    WithFileSizeLimit(stored.size() + 1000, [&] {
        {
            const HeldWriter held; // the insert is handed over whole before the writer starts it
            handed = db.insertRecordBlock(path, "T", block.data(), 20000, 8);
        }
        settled = db.settleWrites(path);
    });
    EXPECT_EQ(handed, 0); // handed to the writer: its failure comes later
    EXPECT_EQ(settled, -1);
    EXPECT_TRUE(messages.Saw("Cannot write to the store file"));
    // The file takes no more writes: each later one fails at once, and closing says so.
    const auto four = KeyBlock(4, 1, false);
    EXPECT_EQ(db.insertRecordBlock(path, "T", four.data(), 1, 8), -1);
    EXPECT_EQ(db.closeDatabase(path), -1);
    std::size_t told = 0;
    for (const auto& m : messages.shown())
        told += m.text.find("Cannot write to the store file") != std::string::npos;
    EXPECT_EQ(told, 1u);
    // What was stored before is whole: the table's definition never took the new pages.
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 3}));
    InsertKeys("T", {4});
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST_F(StoreBehind, IndexTheWriterCannotWriteIsReportedAndTheStoreGoesOn) {
    ASSERT_EQ(db.createTable(path, "T", KeyValueFields()), 0);
    InsertKeys("T", {3, 1, 2});
    // A file where the index folder would go.
    std::ofstream(DBInterface::indexFolderFor(path)) << "x";
    EXPECT_EQ(db.createIndex(path, "T", 0, false, false), 0);
    EXPECT_EQ(db.settleWrites(path), 0);
    EXPECT_TRUE(messages.Saw("Cannot create file:"));
    InsertKeys("T", {4});
    EXPECT_EQ(db.closeDatabase(path), 0);
    ASSERT_EQ(db.openDatabase(path), 0);
    EXPECT_EQ(SelectKeys("T"), (std::vector<std::uint32_t>{3, 1, 2, 4}));
}

TEST_F(StoreBehind, InsertsLeftOnTheWayGiveTheirRoomBack) {
    // More files than the writer has rooms, each left with an insert whose records cannot be
    // made: the inserts after them still get a room instead of waiting for ever.
    DBInterface others;
    for (int i = 0; i < 6; ++i) {
        const fs::path p = dir / ("Other" + std::to_string(i) + ".db");
        ASSERT_EQ(others.createDatabase(p), 0);
        ASSERT_EQ(others.openDatabase(p), 0);
        ASSERT_EQ(others.writeBehind(p), 0);
        ASSERT_EQ(others.createTable(p, "T", KeyValueFields()), 0);
        EXPECT_THROW(others.insertRecords(
                         p, "T", kMany, 8,
                         [](std::size_t) -> const unsigned char* { throw std::runtime_error("no record"); }),
                     std::runtime_error);
    }
    ASSERT_EQ(db.createTable(path, "A", KeyValueFields()), 0);
    const auto block = KeyBlock(0, kMany, false);
    ASSERT_EQ(db.insertRecordBlock(path, "A", block.data(), kMany, 8), 0);
    EXPECT_EQ(SelectKeys("A"), KeyValues(0, kMany));
    EXPECT_EQ(db.closeDatabase(path), 0);
}

TEST_F(StoreBehind, WorkThatThrowsOnTheWriterLeavesTheWritesAfterItGoing) {
    StoreFile f;
    ASSERT_TRUE(f.open(dir / "plain", StoreFile::Mode::Create));
    f.writeBehind();
    f.afterWrites([] { throw std::runtime_error("no room"); });
    ASSERT_TRUE(f.writeAt(0, "kept", 4));
    EXPECT_TRUE(f.settle());
    f.close();
    EXPECT_EQ(ReadFileBytes(dir / "plain"), "kept");
}

TEST(StoreWriterReads, BytesThatCannotBeReadAreNotTakenForZeros) {
    // A folder's handle cannot be read: the queued byte laid over it does not make it a read.
    const TempDir dir;
    const auto q = std::make_shared<storewriter::FileQueue>();
    q->fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(q->fd, 0);
    {
        const HeldWriter held;
        storewriter::SubmitWrite(q, 4, "x", 1);
        unsigned char buf[8];
        EXPECT_FALSE(storewriter::ReadThrough(*q, 0, buf, sizeof buf));
    }
    storewriter::WaitFor(*q);
    ::close(q->fd);
}

} // namespace
} // namespace quarn::test
