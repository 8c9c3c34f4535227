#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "KeywordFixture.h"
#include "platform/Bytes.h"

namespace quarn::test {
namespace {

std::string Header(std::int32_t chosen, std::int32_t conversion, std::int32_t count) {
    std::string h(36, '\0');
    le::PutI32(h.data(), chosen);
    le::PutI32(h.data() + 4, conversion);
    le::PutI32(h.data() + 8, count);
    return h;
}

std::string Record(const std::string& phrase, const KeywordStats& s) {
    std::string r(408, '\0');
    r.replace(0, std::min<std::size_t>(phrase.size(), 256), phrase.substr(0, 256));
    for (int i = 0; i < KeywordStats::kCounterCount; ++i)
        le::PutI32(r.data() + 256 + 4 * i, s.Counter(i));
    return r;
}

class KWOptimizerFile : public ::testing::Test {
  protected:
    KWOptimizerFile() { kw.SetDocument(&project); }
    std::filesystem::path File() const { return project.dir / kKeywordFileName; }
    std::map<std::string, KeywordStats> Load() {
        KWOptimizer other;
        other.SetDocument(&project);
        std::int32_t chosen = 0, conversion = 0;
        other.LoadDb(chosen, conversion);
        return other.Keywords();
    }

    FakeProject project;
    KWOptimizer kw;
};

TEST_F(KWOptimizerFile, WritesEveryRecordByteForByteAndReadsA300BytePhraseAsItsFirst256) {
    const std::string longPhrase = std::string(299, 'x') + "y";
    KeywordStats a;
    for (int i = 0; i < KeywordStats::kCounterCount; ++i)
        a.Counter(i) = 1000 + i;
    KeywordStats b;
    b.paidHits = 7;
    b.paidConversions = -3;
    kw.Keywords()[longPhrase] = a;
    kw.Keywords()["blue shoes"] = b;
    kw.SetConversionColumn(3);
    ASSERT_TRUE(kw.SaveDb());

    const std::string expected = Header(-1, 3, 2) + Record("blue shoes", b) + Record(longPhrase, a);
    EXPECT_EQ(ReadFileBytes(File()), expected);
    EXPECT_EQ(le::GetI32(expected.data() + 36 + 284), 7); // paidHits of the first record
    EXPECT_EQ(le::GetI32(expected.data() + 36 + 296), -3);

    project.cumulative = true;
    const auto loaded = Load();
    ASSERT_EQ(loaded.size(), 2u);
    const auto it = loaded.find(std::string(256, 'x'));
    ASSERT_NE(it, loaded.end());
    for (int i = 0; i < KeywordStats::kCounterCount; ++i)
        EXPECT_EQ(it->second.Counter(i), 1000 + i) << i;
    EXPECT_EQ(loaded.at("blue shoes").paidConversions, -3);
}

// The file is written in pieces: a map larger than a piece still gives one file, byte for byte
// its records in key order.
TEST_F(KWOptimizerFile, AMapOfManyPiecesIsWrittenWholeAndSavedAgainLeavesNoReplacement) {
    std::string expected = Header(-1, -1, 2000);
    for (int i = 0; i < 2000; ++i) {
        char phrase[16];
        std::snprintf(phrase, sizeof phrase, "p%05d", i);
        kw.Keywords()[phrase] = Stats(i, i % 7);
        expected += Record(phrase, Stats(i, i % 7));
    }
    ASSERT_TRUE(kw.SaveDb());
    EXPECT_EQ(ReadFileBytes(File()), expected);
    // Saved again over it: the same bytes, no piece of the earlier file left.
    ASSERT_TRUE(kw.SaveDb());
    EXPECT_EQ(ReadFileBytes(File()), expected);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(project.dir.path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no replacement left beside the file";
}

TEST_F(KWOptimizerFile, SaveKeepsTheChosenColumnAndAnEmptyMapLeavesTheFileAlone) {
    const std::string old = Header(5, 2, 1) + Record("old", Stats(20, 1));
    project.dir.Write(kKeywordFileName, old);

    EXPECT_TRUE(kw.SaveDb()); // nothing to save
    EXPECT_EQ(ReadFileBytes(File()), old);

    kw.Keywords()["new"] = Stats(1, 0);
    kw.SetConversionColumn(-1);
    ASSERT_TRUE(kw.SaveDb());
    EXPECT_EQ(ReadFileBytes(File()), Header(5, -1, 1) + Record("new", Stats(1, 0)));
}

TEST_F(KWOptimizerFile, ChosenColumnOnAMissingFileMakesAnEmptyHeaderAndOnAFileChangesOnlyItsFirstInt) {
    ASSERT_TRUE(kw.SaveChosenColumn(4));
    EXPECT_EQ(ReadFileBytes(File()), Header(4, -1, 0));
    EXPECT_FALSE(kw.HasData());

    const std::string body = Header(1, 2, 1) + Record("phrase", Stats(3, 4));
    project.dir.Write(kKeywordFileName, body);
    ASSERT_TRUE(kw.SaveChosenColumn(9));
    std::string expected = body;
    le::PutI32(expected.data(), 9);
    EXPECT_EQ(ReadFileBytes(File()), expected);
    EXPECT_TRUE(kw.HasData());
}

TEST_F(KWOptimizerFile, ADamagedCountLoadsTheCompleteRecordsOnly) {
    const std::string two = Record("a", Stats(1, 0)) + Record("b", Stats(2, 0));
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t loaded;
    };
    const Case cases[] = {
        {"count beyond the file", Header(-1, -1, 5) + two, 2},
        {"huge count", Header(-1, -1, 0x7fffffff) + two, 2},
        {"negative count", Header(-1, -1, -2) + two, 0},
        {"truncated last record", Header(-1, -1, 2) + two.substr(0, 408 + 100), 1},
        {"header cut short", Header(-1, -1, 2).substr(0, 10), 0},
        {"duplicate phrase", Header(-1, -1, 2) + Record("a", Stats(1, 0)) + Record("a", Stats(9, 0)), 1},
    };
    for (const Case& c : cases) {
        project.dir.Write(kKeywordFileName, c.bytes);
        const auto loaded = Load();
        EXPECT_EQ(loaded.size(), c.loaded) << c.name;
        EXPECT_EQ(kw.HasData(), c.loaded > 0) << c.name;
        if (loaded.count("a")) {
            EXPECT_EQ(loaded.at("a").paidHits, 1) << c.name; // the first record wins
        }
    }
}

TEST_F(KWOptimizerFile, LoadReadsTheHeaderAlwaysAndTheRecordsOnlyWhenAskedOrCumulative) {
    std::int32_t chosen = 0, conversion = 7;
    kw.LoadDb(chosen, conversion); // no file
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(conversion, 7);

    project.dir.Write(kKeywordFileName, Header(2, 6, 1) + Record("p", Stats(1, 1)));
    conversion = -1;
    kw.LoadDb(chosen, conversion);
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(conversion, 6);
    EXPECT_TRUE(kw.Keywords().empty()); // not cumulative, not asked

    conversion = 0;
    kw.LoadDb(chosen, conversion);
    EXPECT_EQ(kw.Keywords().size(), 1u);
}

TEST(KeywordStatsRatios, EachRatioIsMinusOneWhenItsDivisorIsBelowOne) {
    KeywordStats s;
    s.paidHits = 4;
    s.organicHits = 0;
    s.paidSessionPages = 10;
    s.paidPagesAfterEntry = 6;
    s.paidRebounds = 1;
    s.paidConversions = 2;
    s.paidVisitors = 0;
    s.sessions = 5;
    s.mixedSessions = 1;
    s.organicRebounds = 3;
    s.ComputeAllRatios();
    struct Row {
        const char* name;
        double value, expected;
    };
    const Row rows[] = {
        {"paidPagesPerHit", s.paidPagesPerHit, 2.5},
        {"organicPagesPerHit", s.organicPagesPerHit, -1},
        {"paidPagesAfterPerHit", s.paidPagesAfterPerHit, 1.5},
        {"organicPagesAfterPerHit", s.organicPagesAfterPerHit, -1},
        {"paidReboundRate", s.paidReboundRate, 0.25},
        {"organicReboundRate", s.organicReboundRate, -1},
        {"reboundRate", s.reboundRate, 1.0},
        {"paidConversionRate", s.paidConversionRate, 0.5},
        {"organicConversionRate", s.organicConversionRate, -1},
        {"conversionRate", s.conversionRate, 0.5},
        {"paidConversionsPerVisitor", s.paidConversionsPerVisitor, -1},
        {"organicConversionsPerVisitor", s.organicConversionsPerVisitor, -1},
        {"mixedSessionPercent", s.mixedSessionPercent, 20},
        {"organicHitPercent", s.organicHitPercent, 0},
    };
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(r.value, r.expected) << r.name;

    KeywordStats none;
    none.ComputeAllRatios();
    EXPECT_EQ(none.organicHitPercent, -1);
    EXPECT_EQ(none.reboundRate, -1);
}

TEST_F(KWOptimizerFile, TotalsSumEveryPhraseButLeaveTheSecondTargetAndReservedCountersOut) {
    KeywordStats a = Stats(10, 5);
    a.paidConversions2 = 4;
    a.reserved1 = 9;
    kw.Keywords()["a"] = a;
    kw.Keywords()["b"] = Stats(30, 0);
    kw.ComputeRatios();
    EXPECT_EQ(kw.Totals().paidHits, 40);
    EXPECT_EQ(kw.Totals().organicHits, 5);
    EXPECT_EQ(kw.Totals().paidConversions2, 0);
    EXPECT_EQ(kw.Totals().reserved1, 0);
    EXPECT_DOUBLE_EQ(kw.Totals().organicHitPercent, 500.0 / 45);
    EXPECT_DOUBLE_EQ(kw.Keywords().at("a").organicHitPercent, 500.0 / 15);
}

} // namespace
} // namespace quarn::test
