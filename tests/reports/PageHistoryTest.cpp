#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "TempDir.h"
#include "platform/AtomicFile.h"
#include "platform/Bytes.h"
#include "reports/PageHistory.h"

namespace quarn::test {
namespace {

constexpr std::int32_t kDay = kSecondsPerDay;

// Little-endian bytes of a page record built by hand.
struct RecordBytes {
    std::string bytes;
    void I32(std::int32_t v) {
        unsigned char b[4];
        le::PutI32(b, v);
        bytes.append(reinterpret_cast<const char*>(b), 4);
    }
    void Day(std::int32_t day, std::int32_t count,
             std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs) {
        I32(day);
        bytes.push_back(static_cast<char>(pairs.size()));
        I32(count);
        for (auto [k, c] : pairs) {
            I32(k);
            I32(c);
        }
    }
};

std::string Record(std::int32_t page, std::int32_t lengthDelta, const RecordBytes& days) {
    RecordBytes r;
    r.I32(static_cast<std::int32_t>(8 + days.bytes.size()) + lengthDelta);
    r.I32(page);
    return r.bytes + days.bytes;
}

PageDayMap ReadPage(const std::filesystem::path& file, std::int32_t page) {
    PageDayMap days;
    auto index = IndexPageHistoryFile(file);
    auto it = index.find(page);
    if (it != index.end()) LoadPageHistoryRecord(file, it->second, days);
    return days;
}

TEST(PageHistoryTest, CountsAddUpPerPageDayAndKeyAlsoWhenAddedAgain) {
    PageHistory history;
    std::vector<PageDayKey> first = {{5, 100, 7}, {2, 100, 1}, {5, 100, 7}, {5, 200, -1}, {2, 100, 3}};
    history.Add(first);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(history.ToMap(), (PageHistoryMap{{2, {{100, {2, {{1, 1}, {3, 1}}}}}},
                                               {5, {{100, {2, {{7, 2}}}}, {200, {1, {{-1, 1}}}}}}}));
    // Pages, days and keys on either side or on both.
    std::vector<PageDayKey> second = {{5, 100, 7}, {5, 100, 8}, {5, 150, 1}, {1, 100, 4}, {9, 300, 2}};
    history.Add(second);
    EXPECT_EQ(
        history.ToMap(),
        (PageHistoryMap{{1, {{100, {1, {{4, 1}}}}}},
                        {2, {{100, {2, {{1, 1}, {3, 1}}}}}},
                        {5, {{100, {4, {{7, 3}, {8, 1}}}}, {150, {1, {{1, 1}}}}, {200, {1, {{-1, 1}}}}}},
                        {9, {{300, {1, {{2, 1}}}}}}}));
    std::vector<PageDayKey> none;
    history.Add(none);
    EXPECT_EQ(history.size(), 4u);
    // A map's history comes back as it was, pages without days and days without keys too.
    const PageHistoryMap map = {{3, {}}, {4, {{10, {6, {}}}, {20, {1, {{2, 1}}}}}}};
    EXPECT_EQ(PageHistory::FromMap(map).ToMap(), map);
}

// The history one count at a time, as the counts mean it.
PageHistoryMap CountedOneByOne(const std::vector<PageDayKey>& counts, PageHistoryMap history) {
    for (const PageDayKey& c : counts) {
        PageDayCounts& d = history[c.page][c.day];
        ++d.count;
        ++d.keys[c.key];
    }
    return history;
}

TEST(PageHistoryTest, AddedCountsGiveTheHistoryOfCountingThemOneByOne) {
    PageHistoryMap earlier;
    earlier[5][kDay].count = 4;
    earlier[5][kDay].keys[-2] = 1;
    earlier[5][kDay].keys[9] = 3;
    earlier[40][3 * kDay].count = 1;
    earlier[40][3 * kDay].keys[1] = 1;
    const std::int32_t outside = static_cast<std::int32_t>(kOutsideReferrerKeyBit | 12u);
    struct Case {
        const char* name;
        std::vector<PageDayKey> counts;
        PageHistoryMap before;
    };
    std::vector<PageDayKey> many;
    for (std::int32_t i = 0; i < 5000; ++i)
        many.push_back({(i * 7919) % 300, (i % 31) * kDay - (i % 5 == 0 ? kDay : 0), (i * 31) % 17 - 2});
    const std::vector<Case> cases = {
        {"one count", {{3, kDay, 1}}, {}},
        {"keys of both signs, a day before 1970, the smallest and largest numbers",
         {{0, -1, -1},
          {0, -1, -2},
          {0, -1, -1},
          {0, INT32_MIN, INT32_MAX},
          {0, INT32_MAX, INT32_MIN},
          {0, kDay, outside},
          {0, kDay, 0}},
         {}},
        {"into a history that holds some of the pages, days and keys",
         {{5, kDay, 9}, {5, kDay, 2}, {5, 2 * kDay, 9}, {40, 3 * kDay, 1}, {6, kDay, 1}, {1, kDay, 1}},
         earlier},
        {"pages far apart",
         {{INT32_MAX, kDay, 1}, {0, kDay, 1}, {INT32_MIN, kDay, 2}, {0, kDay, 1}},
         earlier},
        {"many counts in no order", many, earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PageDayKey> counts = c.counts;
        PageHistory added = PageHistory::FromMap(c.before);
        AddPageDayKeys(counts, added);
        EXPECT_TRUE(counts.empty());
        const PageHistoryMap history = added.ToMap();
        const PageHistoryMap expected = CountedOneByOne(c.counts, c.before);
        // The same counts in a history of their own, then added, as the threads count them.
        std::vector<PageDayKey> apart = c.counts;
        PageHistory counted, merged = PageHistory::FromMap(c.before);
        AddPageDayKeys(apart, counted);
        merged.Add(std::move(counted));
        EXPECT_EQ(merged.ToMap(), history);
        // Laid out in ranges of pages (one of them empty), counted side by side and joined.
        std::vector<PageDayKey> ranged = c.counts;
        std::stable_sort(ranged.begin(), ranged.end(),
                         [](const PageDayKey& a, const PageDayKey& b) { return a.page < b.page; });
        std::size_t cut = ranged.size() / 2;
        while (cut > 0 && cut < ranged.size() && ranged[cut].page == ranged[cut - 1].page)
            ++cut;
        PageHistory joined = PageHistory::FromMap(c.before);
        joined.AddRanges(ranged, {cut, cut, ranged.size()});
        EXPECT_TRUE(ranged.empty());
        EXPECT_EQ(joined.ToMap(), history);
        ASSERT_EQ(history.size(), expected.size());
        for (const auto& [page, days] : expected) {
            ASSERT_TRUE(history.count(page)) << page;
            const PageDayMap& got = history.at(page);
            ASSERT_EQ(got.size(), days.size()) << page;
            for (const auto& [day, counted] : days) {
                ASSERT_TRUE(got.count(day)) << page << " " << day;
                EXPECT_EQ(got.at(day).count, counted.count) << page << " " << day;
                EXPECT_EQ(got.at(day).keys, counted.keys) << page << " " << day;
            }
        }
    }
}

TEST(PageHistoryTest, ThirtyDaysBeforeTheReferenceDayKeepTheLastTwentyNineAndReadBackPerPage) {
    TempDir dir;
    const auto file = dir / kPagesInboundsFileName;
    const std::int32_t today = Noon(2009, 3, 31) - Noon(2009, 3, 31) % kDay;
    PageHistoryMap history;
    for (int back = 1; back <= 30; ++back) {
        PageDayCounts& c = history[7][today - back * kDay];
        c.count = back;
        c.keys[3] = back;
    }
    history[9][today].count = 4;
    history[9][today].keys[static_cast<std::int32_t>(kOutsideReferrerKeyBit | 12)] = 4;
    history[11][today - 40 * kDay].count = 1; // only old days: an empty record
    ASSERT_TRUE(WritePageHistoryFile(file, history, today + 3600));

    const PageDayMap seven = ReadPage(file, 7);
    ASSERT_EQ(seven.size(), 29u);
    EXPECT_EQ(seven.begin()->first, today - 29 * kDay); // the cutoff day itself is kept
    EXPECT_EQ(seven.rbegin()->first, today - kDay);
    EXPECT_EQ(seven.at(today - 29 * kDay).count, 29);
    EXPECT_EQ(seven.at(today - 29 * kDay).keys.at(3), 29);

    const PageDayMap nine = ReadPage(file, 9);
    ASSERT_EQ(nine.size(), 1u);
    EXPECT_EQ(nine.at(today).keys.begin()->first, static_cast<std::int32_t>(kOutsideReferrerKeyBit | 12));

    auto index = IndexPageHistoryFile(file);
    ASSERT_TRUE(index.count(11));
    EXPECT_TRUE(ReadPage(file, 11).empty());
    EXPECT_EQ(std::filesystem::file_size(file) - static_cast<std::uintmax_t>(index.at(11)), 8u);
}

TEST(PageHistoryTest, AStoredDayMetAgainAddsItsCountsAndStoredPagesLeaveTheWindow) {
    TempDir dir;
    const auto file = dir / kPagesOutboundsFileName;
    const std::int32_t today = Noon(2009, 6, 10) - Noon(2009, 6, 10) % kDay;
    PageHistoryMap first;
    first[1][today].count = 2;
    first[1][today].keys = {{5, 2}};
    first[2][today - 20 * kDay].count = 1;
    ASSERT_TRUE(WritePageHistoryFile(file, first, today));

    PageHistoryMap second;
    second[1][today].count = 3;
    second[1][today].keys = {{5, 1}, {6, 2}};
    const PageHistoryMap copy = second;
    // Ten days later the stored page 2 is older than the window.
    ASSERT_TRUE(WritePageHistoryFile(file, second, today + 10 * kDay));
    EXPECT_EQ(second.size(), copy.size()); // the history in memory is left as it was

    const PageDayMap one = ReadPage(file, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.at(today).count, 5);
    EXPECT_EQ(one.at(today).keys, (std::map<std::int32_t, std::int32_t>{{5, 3}, {6, 2}}));
    EXPECT_FALSE(IndexPageHistoryFile(file).count(2));
}

TEST(PageHistoryTest, ADayKeepsItsTenStrongestKeysAndItsFullCount) {
    TempDir dir;
    const auto file = dir / kPagesInboundsFileName;
    const std::int32_t today = Noon(2010, 1, 5) - Noon(2010, 1, 5) % kDay;
    PageHistoryMap history;
    PageDayCounts& c = history[4][today];
    for (std::int32_t key = 1; key <= 25; ++key) {
        c.keys[key] = key <= 20 ? 1 : 10; // keys 21-25 strongest, then ties: larger key first
        c.count += c.keys[key];
    }
    c.keys[-5] = 1; // an outside referrer key is the smallest as a signed number
    c.count += 1;
    ASSERT_TRUE(WritePageHistoryFile(file, history, today));

    const std::string bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), 8u + 9u + 80u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 10);
    EXPECT_EQ(le::GetI32(bytes.data() + 13), 71);
    std::vector<std::int32_t> keys;
    for (int k = 0; k < 10; ++k)
        keys.push_back(le::GetI32(bytes.data() + 17 + 8 * k));
    EXPECT_EQ(keys, (std::vector<std::int32_t>{25, 24, 23, 22, 21, 20, 19, 18, 17, 16}));
}

TEST(PageHistoryTest, AFileMadeInPartsOnThreadsHoldsTheBytesOfOnePass) {
    const std::int32_t today = Noon(2010, 1, 5) - Noon(2010, 1, 5) % kDay;
    // Run pages 1000-10998 every other id; stored pages below, among and above them, some on the
    // ids where four parts are cut (3500, 6000, 8500), one with a day out of the window only.
    std::vector<PageDayKey> counts;
    for (std::int32_t page = 1000; page < 11000; page += 2)
        for (std::int32_t k = 0; k < 1 + page % 13; ++k)
            counts.push_back({page, today - (k % 4) * kDay, (page * 7 + k * 3) % 29 - 2});
    PageHistory history;
    AddPageDayKeys(counts, history);
    PageHistoryMap stored;
    for (std::int32_t page :
         {3, 999, 1000, 1001, 3499, 3500, 3501, 5999, 6000, 8499, 8500, 10998, 11001, 90000}) {
        stored[page][today - kDay].count = page % 5 + 1;
        stored[page][today - kDay].keys[page % 7] = page % 5 + 1;
    }
    stored[1003][today - 40 * kDay].count = 2;
    std::string bytes[5];
    for (int threads : {1, 2, 3, 4}) {
        TempDir dir;
        const auto file = dir / kPagesOutboundsFileName;
        ASSERT_TRUE(WritePageHistoryFile(file, stored, today));
        const std::filesystem::path written = PreparePageHistoryFile(file, history, today, nullptr, threads);
        ASSERT_FALSE(written.empty()) << threads;
        ASSERT_TRUE(CommitReplacement(written, file)) << threads;
        bytes[threads] = ReadFileBytes(file);
        EXPECT_EQ(bytes[threads], bytes[1]) << threads;
    }
    // Every page of both once: the run's 5,000 and the 9 stored ones apart from them.
    TempDir dir;
    dir.Write("whole", bytes[4]);
    const auto index = IndexPageHistoryFile(dir / "whole");
    EXPECT_EQ(index.size(), 5009u);
    EXPECT_EQ(index.begin()->first, 3);
    EXPECT_EQ(index.rbegin()->first, 90000);
}

TEST(PageHistoryTest, TheReaderStaysInsideTheFileAndTheRecordLength) {
    RecordBytes twoDays;
    twoDays.Day(100, 3, {{1, 2}, {2, 1}});
    twoDays.Day(200, 1, {});
    RecordBytes repeated;
    repeated.Day(100, 3, {{1, 2}, {1, 9}});
    repeated.Day(100, 8, {});
    RecordBytes negativePairs;
    negativePairs.Day(100, 3, {});
    negativePairs.bytes[4] = static_cast<char>(-2);
    struct Case {
        const char* name;
        std::string file;
        std::int64_t offset;
        std::size_t days;
        std::int32_t firstCount;
    };
    const Case cases[] = {
        {"no day records", Record(1, 0, {}), 0, 0, 0},
        {"two days of 2 and 0 pairs", Record(1, 0, twoDays), 0, 2, 3},
        {"42 bytes are the record", Record(1, 0, twoDays) + Record(2, 0, {}), 0, 2, 3},
        {"offset at size - 8 is read", "xx" + Record(5, 0, {}), 2, 0, 0},
        {"offset past size - 8 is not", "xx" + Record(5, 0, twoDays), 3 + 42 - 8, 0, 0},
        {"negative offset", Record(1, 0, twoDays), -1, 0, 0},
        {"length past the file end", Record(1, 1000, twoDays), 0, 2, 3},
        {"length cuts the second day", Record(1, -5, twoDays), 0, 1, 3},
        {"file cuts the second day", Record(1, 0, twoDays).substr(0, 8 + 25 + 4), 0, 1, 3},
        {"a length below the header", Record(1, -38, twoDays), 0, 0, 0},
        {"a negative pair count", Record(1, 0, negativePairs), 0, 0, 0},
        {"first day and first key win", Record(1, 0, repeated), 0, 1, 3},
        {"empty file", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.Write("history", c.file);
        PageDayMap days;
        LoadPageHistoryRecord(file, c.offset, days);
        ASSERT_EQ(days.size(), c.days);
        if (c.days) EXPECT_EQ(days.begin()->second.count, c.firstCount);
    }
    TempDir dir;
    const auto file = dir.Write("history", Record(1, 0, repeated));
    PageDayMap days;
    LoadPageHistoryRecord(file, 0, days);
    EXPECT_EQ(days.at(100).keys.at(1), 2);
    LoadPageHistoryRecord(dir / "missing", 0, days);
    EXPECT_EQ(days.size(), 1u);
}

TEST(PageHistoryTest, AFailedRewriteKeepsTheStoredFileAndADamagedOneKeepsWhatCouldBeRead) {
    TempDir dir;
    const auto file = dir / kPagesInboundsFileName;
    const std::int32_t today = Noon(2011, 2, 2) - Noon(2011, 2, 2) % kDay;
    PageHistoryMap history;
    history[3][today].count = 6;
    ASSERT_TRUE(WritePageHistoryFile(file, history, today));
    const std::string stored = ReadFileBytes(file);

    // The file beside it cannot be made (a read-only folder): nothing changes.
    bool written = true;
    test::WithReadOnlyFolder(dir.path(), [&] { written = WritePageHistoryFile(file, history, today); });
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFileBytes(file), stored);

    // A stored file cut inside its second record: the first record's days are merged.
    RecordBytes day;
    day.Day(today, 2, {{8, 2}});
    const std::string cut = Record(3, 0, day) + Record(4, 0, day).substr(0, 11);
    dir.Write(kPagesInboundsFileName, cut);
    bool damaged = false;
    ASSERT_TRUE(WritePageHistoryFile(file, history, today, &damaged));
    EXPECT_TRUE(damaged);
    EXPECT_EQ(ReadPage(file, 3).at(today).count, 8);
    EXPECT_FALSE(IndexPageHistoryFile(file).count(4));
}

} // namespace
} // namespace quarn::test
