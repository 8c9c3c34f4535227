#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "../reports/ReportFixture.h"
#include "ScriptedMessages.h"
#include "TempDir.h"
#include "output/RecPerTimeConverter.h"
#include "platform/Bytes.h"
#include "store/ReportFieldCode.h"

namespace quarn::test {
namespace {

// Report 19's columns as the tests use them: the phrase, visits, sessions, time, pages, goals.
std::vector<FieldReportsDefinition> Columns(int goals = 1) {
    std::vector<FieldReportsDefinition> c = {{66, "phrase"},   {0, "hits"},   {-1, "hidden"},
                                             {81, "visitors"}, {116, "time"}, {32, "pages"}};
    for (int g = 0; g < goals; ++g)
        c.emplace_back(kGoalFieldBit + 10 + g, "goal");
    return c;
}

class RecPerTimeConverter_ : public ::testing::Test {
  protected:
    RecPerTimeConverter_() : pass(Noon(2024, 3, 1)) {}

    // One record of a visit of the session (entry index) to the key.
    void Record(quarn::RecPerTimeConverter& w, int session, std::int32_t time, std::string_view key,
                bool first) {
        w.SetTime(time);
        w.SetVisitor(session + 1, session);
        w.SetKeyText(66, key);
        w.FillValues(*pass.Root().GetEntryAt(session), first);
        w.CommitRecord();
    }
    quarn::RecPerTimeConverter Writer(int projectType = 0, int goals = 1) {
        quarn::RecPerTimeConverter w(dir.path(), projectType);
        w.SetReport(19);
        w.SetFieldTypes(Columns(goals));
        w.ComputeRecordSize();
        w.NewRecordBuffer();
        return w;
    }
    quarn::RecPerTimeConverter Reader(int goals = 1) {
        quarn::RecPerTimeConverter r(dir.path(), 0);
        r.SetReport(19);
        r.SetFieldTypes(Columns(goals));
        return r;
    }
    std::int32_t T(int seconds) const { return Noon(2024, 3, 1) + seconds; }

    ScriptedMessages messages;
    TempDir dir;
    ReportPass pass;
};
using RecPerTimeConverter = RecPerTimeConverter_;

// Records made in stretches on threads side by side, each written at its place, give the file
// that one stream gives, after the earlier records a cumulative project keeps. A stretch that
// cannot write fails the file as a failed write does.
TEST_F(RecPerTimeConverter, RecordsMadeInStretchesGiveTheFileOfOneStream) {
    pass.Add({.start = 0, .duration = 125, .pages = 3, .goals = {{10, 1}}}).lastTrackingTime = T(125);
    pass.Add({.start = 10, .spider = true});
    const auto records = [&](quarn::RecPerTimeConverter& w, int from, int to) {
        for (int i = from; i < to; ++i) // about 6 MB in all: several pieces
            Record(w, i % 2, T(i), i % 3 ? "shoes" : "hats", i < 2);
    };
    // Uneven stretches, one of a single record, one empty.
    const int ends[] = {0, 7000, 7001, 7001, 20000};
    const auto inStretches = [&](quarn::RecPerTimeConverter& w) {
        w.StreamRecordFile();
        std::atomic<bool> ok{true};
        std::vector<std::thread> threads;
        for (std::size_t k = 0; k + 1 < std::size(ends); ++k)
            threads.emplace_back([&, k] {
                quarn::RecPerTimeConverter part = w.Stretch(ends[k]);
                records(part, ends[k], ends[k + 1]);
                if (!part.EndStretch()) ok = false;
            });
        for (std::thread& t : threads)
            t.join();
        w.StretchesEnded(ends[std::size(ends) - 1], ok);
        w.PrepareRecordFile();
        return ok.load();
    };
    std::string streamed[2], stretched[2];
    for (int round = 0; round < 2; ++round) { // the second round keeps the first's records
        auto w = Writer(1);
        w.StreamRecordFile();
        records(w, 0, 20000);
        w.PrepareRecordFile();
        ASSERT_TRUE(w.CommitRecordFile());
        streamed[round] = ReadFileBytes(w.FilePath());
    }
    std::filesystem::remove(Writer().FilePath());
    for (int round = 0; round < 2; ++round) {
        auto w = Writer(1);
        ASSERT_TRUE(inStretches(w));
        ASSERT_TRUE(w.CommitRecordFile());
        stretched[round] = ReadFileBytes(w.FilePath());
    }
    EXPECT_TRUE(streamed[0] == stretched[0]);
    EXPECT_TRUE(streamed[1] == stretched[1]);
    EXPECT_TRUE(messages.shown().empty());

    // A folder that is not there: no stretch can write, and the file's commit says so.
    quarn::RecPerTimeConverter lost(dir / "gone", 0);
    lost.SetReport(19);
    lost.SetFieldTypes(Columns());
    lost.ComputeRecordSize();
    lost.NewRecordBuffer();
    EXPECT_FALSE(inStretches(lost));
    EXPECT_FALSE(lost.CommitRecordFile());
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

// Records streamed to the file in pieces while a report computes give the file that writing
// them in one go gives, after the earlier records a cumulative project keeps; a prepared file
// that is never committed leaves nothing behind.
TEST_F(RecPerTimeConverter, StreamedRecordsGiveTheFileThatOneWriteGives) {
    pass.Add({.start = 0, .duration = 125, .pages = 3, .goals = {{10, 1}}}).lastTrackingTime = T(125);
    pass.Add({.start = 10, .spider = true});
    const auto writeAll = [&](quarn::RecPerTimeConverter& w) {
        for (int i = 0; i < 20000; ++i) // about 6 MB: several pieces
            Record(w, i % 2, T(i), i % 3 ? "shoes" : "hats", i < 2);
    };
    std::string once[2], streamed[2];
    for (int round = 0; round < 2; ++round) { // the second round keeps the first's records
        auto w = Writer(1);
        writeAll(w);
        ASSERT_TRUE(w.WriteRecordFile());
        once[round] = ReadFileBytes(w.FilePath());
    }
    std::filesystem::remove(Writer().FilePath());
    for (int round = 0; round < 2; ++round) {
        auto w = Writer(1);
        w.StreamRecordFile();
        writeAll(w);
        w.PrepareRecordFile();
        ASSERT_TRUE(w.CommitRecordFile());
        streamed[round] = ReadFileBytes(w.FilePath());
    }
    ASSERT_EQ(once[1].size(), 2 * once[0].size() - kVisitorRecordFileHead);
    EXPECT_TRUE(once[0] == streamed[0]);
    EXPECT_TRUE(once[1] == streamed[1]);
    {
        auto w = Writer(1);
        w.StreamRecordFile();
        writeAll(w);
        w.PrepareRecordFile();
    }
    EXPECT_TRUE(ReadFileBytes(Writer().FilePath()) == streamed[1]) << "an uncommitted file changes nothing";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no replacement left behind";
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(RecPerTimeConverter, OneVisitorCountsOnceAndItsVisitsEachTime) {
    pass.Add({.start = 0, .duration = 125, .pages = 3, .goals = {{10, 1}}}).lastTrackingTime = T(125);
    pass.Add({.start = 10, .spider = true, .goals = {{10, 1}}});
    auto w = Writer();
    EXPECT_EQ(w.RecordSize(), 12 + 256 + 4 * 5);
    Record(w, 0, T(0), "shoes", true);
    Record(w, 0, T(50), "shoes", false);
    Record(w, 0, T(100), "shoes", false);
    Record(w, 1, T(10), "robots only", true);
    ASSERT_TRUE(w.WriteRecordFile());

    struct Case {
        std::int32_t first, last;
        std::int32_t pages; // records of "shoes" in the window
    } cases[] = {{T(0), T(100), 3}, {T(50), T(50), 1}, {T(1), T(99), 1}, {T(101), T(200), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first - T(0));
        auto r = Reader();
        ASSERT_EQ(r.LoadAndAggregate(c.first, c.last), 1);
        const auto& keys = r.Keys();
        if (c.pages == 0) {
            EXPECT_EQ(keys.count("shoes"), 0u);
            continue;
        }
        const KeyVisitorStats& k = keys.at("shoes");
        EXPECT_EQ(k.pages, c.pages);
        EXPECT_EQ(k.visitors, 1);
        EXPECT_EQ(k.visitorIds.size(), 1u);
    }
    auto r = Reader();
    ASSERT_EQ(r.LoadAndAggregate(T(0), T(200)), 1);
    EXPECT_EQ(r.Keys().at("shoes").goalSums, std::vector<std::int32_t>{1});
    // The rows in the layout of the result table: key, hits, visitors, time, pages, goal.
    const FieldList fields = {PrimaryKeyField(),
                              FieldDescriptor(FT_TEXT, 255, "F_PHRASE"),
                              FieldDescriptor(FT_NUMERIC, 4, "A"),
                              FieldDescriptor(FT_NUMERIC, 4, "B"),
                              FieldDescriptor(FT_TEXT, 10, "C"),
                              FieldDescriptor(FT_TEXT, 20, "D"),
                              FieldDescriptor(FT_TEXT, 25, "E")};
    DBResultSet rows(fields);
    r.FillListRows(rows, fields);
    ASSERT_EQ(rows.getCount(), 2u);
    ASSERT_TRUE(rows.moveFirst());
    const unsigned char* robots = rows.getCurrentRecord();
    EXPECT_STREQ(reinterpret_cast<const char*>(robots + 4), "robots only");
    EXPECT_EQ(le::GetI32(robots + 263), 1) << "an excluded visitor still counts as a visitor";
    EXPECT_STREQ(reinterpret_cast<const char*>(robots + 277), "0.00");
    EXPECT_STREQ(reinterpret_cast<const char*>(robots + 297), "   ?  ");
    ASSERT_TRUE(rows.moveNext());
    const unsigned char* shoes = rows.getCurrentRecord();
    EXPECT_EQ(le::GetI32(shoes), 2);
    EXPECT_EQ(le::GetI32(shoes + 259), 3);
    EXPECT_EQ(le::GetI32(shoes + 263), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(shoes + 267), "2:05");
    EXPECT_STREQ(reinterpret_cast<const char*>(shoes + 277), "3.00");
    EXPECT_STREQ(reinterpret_cast<const char*>(shoes + 297), "100.00");
    std::vector<std::int32_t> visitors;
    r.GetVisitorsForKey("robots only", visitors);
    r.GetVisitorsForKey("absent", visitors);
    EXPECT_EQ(visitors, (std::vector<std::int32_t>{2, -1}));
}

// A visitor's values count once per key, from its first record in the window, however its
// records interleave with other visitors' and other keys'; the ids come back ascending, once each.
TEST_F(RecPerTimeConverter, EachVisitorCountsFromItsFirstRecordInTheWindow) {
    for (int s = 0; s < 3; ++s)
        pass.Add({.start = s, .goals = {{10, 1}}});
    pass.Add({.start = 3, .spider = true});
    auto w = Writer();
    // Sessions (ids one more) in record order; only each one's first record in a key converts.
    const struct {
        int session;
        std::string_view key;
    } records[] = {{2, "shoes"}, {0, "shoes"}, {0, "hats"},  {3, "shoes"}, {2, "shoes"},
                   {1, "shoes"}, {0, "shoes"}, {3, "shoes"}, {1, "hats"}};
    std::set<std::pair<int, std::string_view>> seen;
    for (int i = 0; i < static_cast<int>(std::size(records)); ++i)
        Record(w, records[i].session, T(i), records[i].key,
               seen.insert({records[i].session, records[i].key}).second);
    ASSERT_TRUE(w.WriteRecordFile());

    struct Case {
        int first, last; // record numbers of the window
        std::int32_t pages, visitors, excluded, goals;
        std::vector<std::int32_t> ids; // of "shoes"
    } cases[] = {
        {0, 8, 7, 3, 1, 3, {1, 2, 3, 4, -1}},
        // session 2's converting record left out:
        {1, 8, 6, 3, 1, 2, {1, 2, 3, 4, -1}},
        {2, 6, 4, 3, 1, 1, {1, 2, 3, 4, -1}},
        {5, 8, 3, 2, 1, 1, {1, 2, 4, -1}},
        {6, 6, 1, 1, 0, 0, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        auto r = Reader();
        ASSERT_EQ(r.LoadAndAggregate(T(c.first), T(c.last)), 1);
        const KeyVisitorStats& k = r.Keys().at("shoes");
        EXPECT_EQ(k.pages, c.pages);
        EXPECT_EQ(k.visitors, c.visitors);
        EXPECT_EQ(k.excludedVisitors, c.excluded);
        EXPECT_EQ(k.goalSums, std::vector<std::int32_t>{c.goals});
        std::vector<std::int32_t> ids;
        r.GetVisitorsForKey("shoes", ids);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(RecPerTimeConverter, LongKeysManyGoalsAndUnknownTimesAreKeptSound) {
    ClickPathSession& open = pass.Add({.start = 0}); // no known end: its time is -1
    open.lastTrackingTime = -1;
    pass.Add({.start = 5, .duration = 40}).lastTrackingTime = T(45);
    auto w = Writer(0, 12);
    const std::string key(400, 'k');
    Record(w, 0, T(0), key, true);
    Record(w, 1, T(5), key, true);
    ASSERT_TRUE(w.WriteRecordFile());
    auto r = Reader(12);
    ASSERT_EQ(r.LoadAndAggregate(T(0), T(10)), 1);
    const KeyVisitorStats& k = r.Keys().at(std::string(255, 'k'));
    EXPECT_EQ(k.goalSums.size(), 12u);
    EXPECT_EQ(k.timeSum, 40) << "the unknown time of the first visitor adds nothing";
    EXPECT_EQ(k.timedVisitors, 1);
}

TEST_F(RecPerTimeConverter, CumulativeProjectsAppendAndDamagedFilesAreRefused) {
    pass.Add({.start = 0});
    for (int month = 0; month < 2; ++month) {
        auto w = Writer(1);
        Record(w, 0, T(month), "shoes", true);
        Record(w, 0, T(month) + 1, "boots", true);
        ASSERT_TRUE(w.WriteRecordFile());
    }
    const std::filesystem::path file = Reader().FilePath();
    const std::string bytes = ReadFileBytes(file);
    EXPECT_EQ(le::GetI32(bytes.data()), 4);
    {
        auto r = Reader();
        ASSERT_EQ(r.LoadAndAggregate(T(0), T(10)), 1);
        EXPECT_EQ(r.Keys().at("shoes").pages, 2);
    }
    // Records of other columns are neither read nor kept by the next cumulative write.
    {
        auto r = Reader(3);
        EXPECT_EQ(r.LoadAndAggregate(T(0), T(10)), 0);
        EXPECT_TRUE(messages.Saw("other report columns"));
        auto w = Writer(1, 3);
        Record(w, 0, T(0), "shoes", true);
        ASSERT_TRUE(w.WriteRecordFile());
        EXPECT_EQ(le::GetI32(ReadFileBytes(file).data()), 1);
    }
    messages.Clear();
    dir.Write(file.filename().string(), ReadFileBytes(file).substr(0, 100));
    auto r = Reader(3);
    EXPECT_EQ(r.LoadAndAggregate(T(0), T(10)), 0);
    EXPECT_TRUE(messages.Saw("damaged"));
    EXPECT_FALSE(Reader().HasRecordFile(18));
}

} // namespace
} // namespace quarn::test
