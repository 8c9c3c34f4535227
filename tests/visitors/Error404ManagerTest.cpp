// Broken internal links: counts per page and referrer, the record and line files, their limits,
// the queue written out every 10,000 hits, and damaged or missing files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "visitors/Error404Manager.h"

namespace quarn {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

TEST(Error404ManagerTest, StoredReferrers) {
    const std::string longRef(300, 'a');
    struct Case {
        std::string referrer;
        std::string stored;
    } cases[] = {
        {"http://www.example.com/a.html", "example.com/a.html"},
        {"https://www.example.com/a.html", "example.com/a.html"},
        {"HTTP://WWW.example.com/", "example.com/"},
        {"http://shop.example.com/", "shop.example.com/"},
        {"www.example.com", "example.com"},
        {"http://www.", "-"},
        {"", "-"},
        {"-", "-"},
        {"http://" + longRef, std::string(256, 'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoredReferrer(c.referrer), c.stored) << c.referrer;
    }
}

TEST(Error404ManagerTest, HitsAreCountedRecordedAndLoadedBack) {
    TempDir dir;
    Error404Manager m(dir.path());
    m.RecordHit(5, "/old.html", "http://www.example.com/a.html", "line one\r\n");
    m.RecordHit(5, "/old.html", "https://example.com/a.html", "line\ntwo");
    m.RecordHit(5, "/old.html", "-", "line three");
    m.RecordHit(2, "/gone.html", "", "line four");
    m.RecordHit(2, "/favicon.ico", "", "favicon line"); // counted, no record, no line
    m.RecordHit(9, "/favicon.gif", "-", "favicon line");
    const std::string longRef = "http://www.example.com/" + std::string(400, 'x');
    m.RecordHit(2, "/gone.html", longRef, "line five");

    const auto& counts = m.Counts();
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.begin()->first, 2); // ascending page id
    EXPECT_EQ(counts.at(5).count, 3);
    EXPECT_EQ(counts.at(5).referrers.at("example.com/a.html"), 2);
    EXPECT_EQ(counts.at(5).referrers.at("-"), 1);
    EXPECT_EQ(counts.at(2).count, 3);
    EXPECT_EQ(counts.at(2).referrers.at("-"), 2);
    EXPECT_EQ(counts.at(9).count, 1);
    const std::string cut = StoredReferrer(longRef);
    EXPECT_EQ(cut.size(), 256u);

    const auto records = m.LoadRecords();
    EXPECT_EQ(fs::file_size(m.RecordFilePath()), 5 * kError404RecordSize);
    EXPECT_EQ(records.at(5).at("example.com/a.html"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(records.at(5).at("-"), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(records.at(2).at("-"), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(records.at(2).at(cut), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(records.count(9), 0u);

    const std::vector<std::string> lines = m.LoadTextLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"line one\n", "line two\n", "line three\n", "line four\n",
                                               "line five\n"}));

    m.Reset();
    EXPECT_TRUE(m.Counts().empty());
    EXPECT_FALSE(fs::exists(m.RecordFilePath()));
    EXPECT_FALSE(fs::exists(m.TextFilePath()));
    EXPECT_TRUE(m.LoadRecords().empty());
    EXPECT_TRUE(m.LoadTextLines().empty());
}

TEST(Error404ManagerTest, QueueIsWrittenEveryTenThousandHits) {
    TempDir dir;
    Error404Manager m(dir.path());
    for (std::size_t i = 0; i + 1 < kError404QueueLimit; ++i) {
        m.RecordHit(1, "/x", "-", "l");
    }
    EXPECT_FALSE(fs::exists(m.RecordFilePath()));
    m.RecordHit(1, "/x", "-", "l");
    EXPECT_EQ(fs::file_size(m.RecordFilePath()), kError404QueueLimit * kError404RecordSize);
    m.RecordHit(1, "/x", "-", "last");
    EXPECT_EQ(fs::file_size(m.RecordFilePath()), kError404QueueLimit * kError404RecordSize);
    const auto records = m.LoadRecords();
    EXPECT_EQ(records.at(1).at("-").size(), kError404QueueLimit + 1);
    const auto& lines = m.LoadTextLines();
    ASSERT_EQ(lines.size(), kError404QueueLimit + 1);
    EXPECT_EQ(lines.back(), "last\n");
}

TEST(Error404ManagerTest, SwitchedOffRecordsNothing) {
    TempDir dir;
    Error404Manager m(dir.path());
    m.SetEnabled(false);
    m.RecordHit(1, "/x", "-", "l");
    EXPECT_TRUE(m.Counts().empty());
    EXPECT_TRUE(m.LoadRecords().empty());
}

TEST(Error404ManagerTest, DamagedFilesNeverShiftOtherRecords) {
    TempDir dir;
    {
        Error404Manager first(dir.path());
        first.RecordHit(1, "/a", "-", "a");
        first.RecordHit(2, "/b", "-", "b");
        ASSERT_TRUE(first.Flush());
    }
    // A crash left half a record behind and lost the last line.
    const fs::path records = dir.path() / kError404RecordFileName;
    {
        std::string bytes = ReadFileBytes(records) + std::string(100, '\x7f');
        dir.Write(kError404RecordFileName, bytes);
        dir.Write(kError404TextFileName, "a\n");
    }
    Error404Manager next(dir.path());
    next.RecordHit(3, "/c", "-", "c");
    const auto numbers = next.LoadRecords();
    EXPECT_EQ(fs::file_size(records), 3 * kError404RecordSize);
    EXPECT_EQ(numbers.at(3).at("-"), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(next.LoadTextLines(), (std::vector<std::string>{"a\n", "-\n", "c\n"}));

    // A crash between the two writes left lines without records, the last one cut.
    dir.Write(kError404TextFileName, "a\nb\nc\norphan\nhalf a li");
    Error404Manager after(dir.path());
    after.RecordHit(4, "/d", "-", "d");
    EXPECT_EQ(after.LoadRecords().at(4).at("-"), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(after.LoadTextLines(), (std::vector<std::string>{"a\n", "b\n", "c\n", "d\n"}));

    // Garbage of a whole record: read as a record, its line lost.
    TempDir other;
    other.Write(kError404RecordFileName, std::string(kError404RecordSize, '\xff'));
    Error404Manager junk(other.path());
    EXPECT_EQ(junk.LoadRecords().at(-1).begin()->first.size(), kError404ReferrerLength);
    EXPECT_EQ(junk.LoadTextLines(), (std::vector<std::string>{"-\n"}));

    // A record written twice names the same line twice: both records read it.
    TempDir twice;
    {
        Error404Manager first(twice.path());
        first.RecordHit(1, "/a", "-", "a");
        first.RecordHit(2, "/b", "-", "b");
        ASSERT_TRUE(first.Flush());
    }
    const std::string bytes = ReadFileBytes(twice.path() / kError404RecordFileName);
    twice.Write(kError404RecordFileName, bytes + bytes.substr(0, kError404RecordSize));
    Error404Manager again(twice.path());
    again.LoadRecords();
    EXPECT_EQ(again.LoadTextLines(), (std::vector<std::string>{"a\n", "b\n", "a\n"}));
}

TEST(Error404ManagerTest, UnwritableFolderIsReported) {
    TempDir dir;
    dir.Write("file", "x");
    Error404Manager m(dir.path() / "file"); // a file where the folder should be
    m.RecordHit(1, "/a", "-", "a");
    EXPECT_FALSE(m.Flush());
    EXPECT_TRUE(m.WriteFailed());
    EXPECT_EQ(m.Counts().at(1).count, 1);
    EXPECT_TRUE(m.LoadRecords().empty());
}

} // namespace
} // namespace quarn
