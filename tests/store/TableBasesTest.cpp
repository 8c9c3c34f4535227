#include <map>

#include <gtest/gtest.h>

#include "store/DataConverter.h"
#include "store/DurationElement.h"
#include "store/Table.h"

namespace quarn {
namespace {

TEST(DurationElement, AverageMinutesText) {
    struct Case {
        long total;
        long count;
        const char* want;
    } cases[] = {
        {0, 0, "-"},      {90, 1, "1.50"}, {150, 1, "2.50"},    {60, 1, "1.00"},
        {300, 2, "2.50"}, {10, 3, "0.06"}, {7200, 1, "120.00"},
    };
    for (const auto& c : cases) {
        DurationElement e;
        e.SetDuration(c.total, true);
        e.SetCount(c.count, true);
        EXPECT_EQ(e.GetAvgMinutesText(), c.want) << c.total << "/" << c.count;
        EXPECT_EQ(e.GetAvgMinutesText2(), c.want);
    }
}

TEST(DurationElement, FlagLimitsWhatChanges) {
    DurationElement e;
    EXPECT_EQ(e.marker, -1);
    e.AddDuration(120, false);
    e.IncrementCount(false);
    e.AddDuration(60, true);
    e.IncrementCount(true);
    EXPECT_EQ(e.totalSeconds, 180);
    EXPECT_EQ(e.flaggedSeconds, 60);
    EXPECT_EQ(e.GetAvgMinutesText2(), "1.50");
    EXPECT_EQ(e.GetAvgMinutesText(), "1.00");
}

TEST(DataConverter, FormatsBySourceType) {
    DataConverter c;
    EXPECT_EQ(c.Convert(std::string("abc")), "abc");
    EXPECT_EQ(c.Convert(-3), "-3");
    EXPECT_EQ(c.Convert(4000000000u), "4000000000");
    EXPECT_EQ(c.Convert(1.5), "1.500000");
    EXPECT_EQ(c.Convert(2.25f), "2.250000");
    EXPECT_EQ(c.Convert(-7L), "-7");
}

class FakeRecord : public LogFieldSource {
  public:
    std::map<int, std::string> fields;
    bool GetFieldValue(int id, std::string& out) const override {
        auto it = fields.find(id);
        if (it == fields.end()) return false;
        out = it->second;
        return true;
    }
};

class KeyOnlyTable : public Table {
  public:
    using Table::Table;
    void ProcessRecord() override {}
    Table* CreateTable() override { return new KeyOnlyTable(reader_, keyFieldTypeId_, flag1_, flag2_); }
    void TakeText(const std::string&) override {}
    void TakeValue(long) override {}
};

TEST(Table, KeyValueComesFromTheCurrentReader) {
    constexpr int kClientAddress = 1;
    FakeRecord first, second;
    first.fields[kClientAddress] = "10.0.0.1";
    second.fields[kClientAddress] = "192.168.4.4";
    LogFieldSource* current = nullptr;
    KeyOnlyTable table(&current, kClientAddress, false, true);
    std::string key;
    EXPECT_FALSE(table.GetKeyValue(key)); // no reader yet
    current = &first;
    ASSERT_TRUE(table.GetKeyValue(key));
    EXPECT_EQ(key, "10.0.0.1");
    current = &second; // a new log file replaces the reader for every table at once
    std::unique_ptr<Table> copy(table.CreateTable());
    ASSERT_TRUE(copy->GetKeyValue(key));
    EXPECT_EQ(key, "192.168.4.4");
}

} // namespace
} // namespace quarn
