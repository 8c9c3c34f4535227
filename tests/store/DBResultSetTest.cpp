#include "store/DBResultSet.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/Bytes.h"

namespace quarn {
namespace {

FieldList AllTypes() {
    return {PrimaryKeyField(),
            FieldDescriptor(FT_TEXT, 8, "NAME"),
            FieldDescriptor(FT_NUMERIC, 4, "HITS"),
            FieldDescriptor(FT_DOUBLE, 8, "RATE"),
            FieldDescriptor(FT_NUMERIC_SHORT, 2, "CODE"),
            FieldDescriptor(FT_BYTE7, 1, "FLAG"),
            FieldDescriptor(FT_INT3, 4, "OTHER"),
            FieldDescriptor(12, 5, "TEXT12")};
}

// One record with its flag byte, values derived from i.
std::vector<unsigned char> MakeRecord(const DBResultSet& layout, int i) {
    std::vector<unsigned char> r(static_cast<size_t>(layout.getRecordSize()) + 1, 0);
    r[0] = ' ';
    unsigned char* v = r.data() + 1;
    le::PutI32(v, i);
    std::memcpy(v + 4, "ABCDEFGH", 8); // fills its width: no NUL
    le::PutI32(v + 12, i * 10);
    le::PutF64(v + 16, i + 0.5);
    le::PutI16(v + 24, static_cast<int16_t>(-i));
    v[26] = static_cast<unsigned char>(i & 1);
    le::PutI32(v + 27, 7);
    std::memcpy(v + 31, "xy", 2);
    return r;
}

TEST(FieldDescriptor, DiskFormIsSixtyBytes) {
    FieldDescriptor d(FT_TEXT, 20, "REFERRER");
    unsigned char b[60];
    std::memset(b, 0xAA, sizeof b);
    d.Write(b);
    EXPECT_EQ(b[0], 2);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(le::GetI32(b + 4), 20);
    EXPECT_STREQ(reinterpret_cast<char*>(b + 8), "REFERRER");
    const FieldDescriptor r = FieldDescriptor::Read(b);
    EXPECT_EQ(r.Name(), "REFERRER");
    EXPECT_EQ(r.width, 20);
    // A name longer than 51 bytes keeps its terminating NUL.
    FieldDescriptor longName(FT_NUMERIC, 4, std::string(80, 'N'));
    EXPECT_EQ(longName.Name().size(), 51u);
}

TEST(FieldDescriptor, WidthsByTypeCode) {
    struct Case {
        uint8_t type;
        int32_t declared;
        int32_t want;
    } cases[] = {
        {2, 30, 30}, {9, 7, 7}, {11, 12, 12}, {250, 3, 3}, {3, 9, 4}, {4, 1, 4}, {5, 0, 4},
        {6, 4, 8},   {7, 4, 1}, {8, 4, 1},    {10, 4, 2},  {0, 9, 4}, {1, 9, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldWidth(c.type, c.declared), c.want) << int(c.type);
}

TEST(DBResultSet, LayoutFromDescriptors) {
    DBResultSet rs(
        {PrimaryKeyField(), FieldDescriptor(FT_TEXT, 20, "T"), FieldDescriptor(FT_DOUBLE, 8, "D")});
    EXPECT_EQ(rs.getRecordSize(), 32);
    int off = -1;
    ASSERT_TRUE(rs.getFieldOffset(off, 1));
    EXPECT_EQ(off, 4);
    ASSERT_TRUE(rs.getFieldOffset(off, 2));
    EXPECT_EQ(off, 24);
    EXPECT_FALSE(rs.getFieldOffset(off, 3));
    EXPECT_EQ(rs.getFieldType(3), -1);
}

class BothStorages : public ::testing::TestWithParam<bool> {};

TEST_P(BothStorages, FieldAccessForEveryType) {
    DBResultSet rs(AllTypes());
    ASSERT_EQ(rs.getRecordSize(), 36);
    if (GetParam()) rs.setContiguous(3);
    EXPECT_FALSE(rs.moveFirst());
    for (int i = 1; i <= 3; ++i)
        rs.append(MakeRecord(rs, i).data());
    EXPECT_EQ(rs.isContiguous(), GetParam());
    EXPECT_EQ(rs.getCount(), 3u);

    ASSERT_TRUE(rs.moveFirst());
    ASSERT_TRUE(rs.moveNext());
    EXPECT_EQ(rs.getLong(0), 2);
    EXPECT_EQ(rs.getText(1), "ABCDEFGH"); // full width, no NUL: not read past the field
    EXPECT_EQ(rs.getLong(2), 20);
    EXPECT_EQ(rs.getDouble(3), 2.5);
    EXPECT_EQ(rs.getShort(4), -2);
    EXPECT_EQ(rs.getFieldType(4), 10);
    unsigned char flag = 9;
    ASSERT_TRUE(rs.getField(&flag, 5));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(rs.getLong(6), 7);
    EXPECT_EQ(rs.getText(7), "xy");

    unsigned char sentinel[8];
    std::memset(sentinel, 0x5A, sizeof sentinel);
    EXPECT_FALSE(rs.getField(sentinel, rs.getNbFields()));
    EXPECT_EQ(sentinel[0], 0x5A);

    ASSERT_TRUE(rs.setLong(2, 99));
    ASSERT_TRUE(rs.setText(1, "toolongtext"));
    EXPECT_EQ(rs.getLong(2), 99);
    EXPECT_EQ(rs.getText(1), "toolongt");
    EXPECT_FALSE(rs.setField(sentinel, 8));

    ASSERT_TRUE(rs.moveNext());
    EXPECT_EQ(rs.getLong(0), 3);
    EXPECT_FALSE(rs.moveNext());
}

TEST_P(BothStorages, ClearedAndRefilledHoldsOnlyNewRecords) {
    DBResultSet rs(AllTypes());
    if (GetParam()) rs.setContiguous(2);
    rs.append(MakeRecord(rs, 1).data());
    rs.append(MakeRecord(rs, 2).data());
    rs.clearRecords();
    EXPECT_FALSE(rs.isContiguous());
    EXPECT_EQ(rs.getCount(), 0u);
    if (GetParam()) rs.setContiguous(1);
    rs.append(MakeRecord(rs, 7).data());
    ASSERT_TRUE(rs.moveFirst());
    EXPECT_EQ(rs.getLong(0), 7);
    EXPECT_EQ(rs.getCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ListAndContiguous, BothStorages, ::testing::Bool());

TEST(DBResultSet, StoragesAgreeRecordByRecord) {
    DBResultSet list(AllTypes()), flat(AllTypes());
    flat.setContiguous(10); // under-counted on purpose: the buffer must grow, not overflow
    for (int i = 0; i < 25; ++i) {
        const auto r = MakeRecord(list, i);
        list.append(r.data());
        flat.append(r.data());
    }
    ASSERT_EQ(list.getCount(), flat.getCount());
    bool a = list.moveFirst(), b = flat.moveFirst();
    int n = 0;
    while (a && b) {
        EXPECT_EQ(std::memcmp(list.getCurrentRecord(), flat.getCurrentRecord(),
                              static_cast<size_t>(list.getRecordSize())),
                  0);
        a = list.moveNext();
        b = flat.moveNext();
        ++n;
    }
    EXPECT_EQ(a, b);
    EXPECT_EQ(n, 25);
}

TEST(DBResultSet, BareRecordSizeHasNoLayout) {
    DBResultSet rs(12);
    EXPECT_EQ(rs.getRecordSize(), 12);
    EXPECT_EQ(rs.getNbFields(), 0);
    DBResultSet zero(0);
    zero.setContiguous(5);
    EXPECT_FALSE(zero.isContiguous());
}

} // namespace
} // namespace quarn
