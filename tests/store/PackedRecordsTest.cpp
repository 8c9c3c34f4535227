// Packed records come back byte for byte, whatever their runs of zero bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "store/PackedRecords.h"

namespace quarn {
namespace {

std::vector<unsigned char> Bytes(std::size_t size,
                                 std::initializer_list<std::pair<std::size_t, std::string>> at) {
    std::vector<unsigned char> r(size, 0);
    for (const auto& [offset, text] : at)
        for (std::size_t k = 0; k < text.size(); ++k)
            r[offset + k] = static_cast<unsigned char>(text[k]);
    return r;
}

TEST(PackedRecordsTest, EveryRecordComesBackAsItWasAdded) {
    const std::size_t size = 300;
    std::vector<unsigned char> dense(size);
    for (std::size_t k = 0; k < size; ++k)
        dense[k] = static_cast<unsigned char>(k % 7 + 1);
    std::vector<unsigned char> bytesOfEveryValue(size);
    for (std::size_t k = 0; k < size; ++k)
        bytesOfEveryValue[k] = static_cast<unsigned char>(k * 37);
    const std::vector<std::vector<unsigned char>> records = {
        Bytes(size, {}),   // all zeros
        dense,             // no zero at all
        bytesOfEveryValue, // zeros and 0x80 bytes here and there
        Bytes(size, {{0, "\x01"}, {4, "/news.html"}, {290, "\x07\x01"}}), // text, long gap, numbers
        Bytes(size, {{5, "x"}, {9, "y"}, {12, "z"}}),                     // short gaps stay literal
        Bytes(size, {{299, "\xff"}}),                                     // only the last byte
        Bytes(size, {{0, "\xff"}}),                                       // only the first byte
    };
    PackedRecords packed(static_cast<int>(size));
    for (const auto& r : records)
        packed.Add(r.data());
    ASSERT_EQ(packed.Size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(packed.Record(i), records[i]);
    }
    // The mostly empty records take a few bytes each.
    PackedRecords sparse(static_cast<int>(size));
    sparse.Add(records[3].data());
    EXPECT_LT(sparse.PackedBytes(), 30u);
}

TEST(PackedRecordsTest, AppendedRecordsFollowTheOwnInTheirOrder) {
    const std::size_t size = 40;
    std::vector<std::vector<unsigned char>> records;
    for (int i = 0; i < 9; ++i)
        records.push_back(Bytes(size, {{static_cast<std::size_t>(i), "ab"}, {30, std::string(1, 'A' + i)}}));
    PackedRecords all(static_cast<int>(size)), empty(static_cast<int>(size));
    PackedRecords parts[3] = {PackedRecords(static_cast<int>(size)), PackedRecords(static_cast<int>(size)),
                              PackedRecords(static_cast<int>(size))};
    for (std::size_t i = 0; i < records.size(); ++i)
        parts[i % 3 == 0 ? 0 : i < 5 ? 1 : 2].Add(records[i].data());
    // Records 0, 3, 6 | 1, 2, 4 | 5, 7, 8; an empty set appends nothing.
    all.Append(std::move(parts[0]));
    all.Append(std::move(empty));
    all.Append(std::move(parts[1]));
    all.Append(std::move(parts[2]));
    all.Add(records[0].data()); // adding goes on after appending
    const std::size_t order[] = {0, 3, 6, 1, 2, 4, 5, 7, 8, 0};
    ASSERT_EQ(all.Size(), std::size(order));
    for (std::size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(all.Record(i), records[order[i]]) << i;
    EXPECT_TRUE(parts[0].Empty());
}

TEST(PackedRecordsTest, ZeroRunsOfEveryLengthAtEveryPlaceComeBack) {
    // Runs around the length that is squeezed out, starting and ending on and off eight-byte
    // boundaries, in records whose size is and is not a multiple of eight.
    for (const std::size_t size : {std::size_t{64}, std::size_t{61}}) {
        PackedRecords packed(static_cast<int>(size));
        std::vector<std::vector<unsigned char>> records;
        for (std::size_t offset = 0; offset < 16; ++offset) {
            for (std::size_t run = 1; run <= 20; ++run) {
                std::vector<unsigned char> r(size);
                for (std::size_t k = 0; k < size; ++k)
                    r[k] = static_cast<unsigned char>(k % 250 + 1);
                for (std::size_t k = offset; k < offset + run && k < size; ++k)
                    r[k] = 0;
                r[size - 1 - offset % 3] = 0; // zeros near the end too
                records.push_back(r);
                packed.Add(r.data());
            }
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(packed.Record(i), records[i]);
        }
    }
}

TEST(PackedRecordsTest, LargeRecordsAndEmptyRecordSizes) {
    // Runs longer than one length byte holds.
    const std::vector<unsigned char> wide = Bytes(70000, {{3, "a"}, {40000, "b"}, {69999, "c"}});
    PackedRecords packed(70000);
    packed.Add(wide.data());
    EXPECT_EQ(packed.Record(0), wide);

    PackedRecords none(0);
    none.Add(nullptr);
    EXPECT_EQ(none.Size(), 1u);
    EXPECT_TRUE(none.Record(0).empty());
}

// A value keeps its place while the list grows (a count written after its entries relies on
// it), the values come back in order over every piece, and no piece is larger than 256 KB.
TEST(ChunkedListTest, ValuesKeepTheirPlaceAndComeBackInOrder) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{200000}}) {
        ChunkedList<std::int32_t> list;
        std::int32_t* firstPlace = nullptr;
        for (std::size_t i = 0; i < count; ++i) {
            list.PushBack(static_cast<std::int32_t>(i));
            if (i == 0) firstPlace = &list.Back();
        }
        if (firstPlace) *firstPlace = -1; // set after the list grew past many pieces
        std::vector<std::int32_t> back;
        std::size_t largest = 0;
        list.ForEachPiece([&](std::span<const std::int32_t> piece) {
            back.insert(back.end(), piece.begin(), piece.end());
            largest = std::max(largest, piece.size_bytes());
        });
        ASSERT_EQ(back.size(), count);
        EXPECT_EQ(list.Size(), count);
        for (std::size_t i = 1; i < count; ++i)
            ASSERT_EQ(back[i], static_cast<std::int32_t>(i));
        if (count) {
            EXPECT_EQ(back[0], -1);
        }
        EXPECT_LE(largest, std::size_t{256} << 10);
    }
}

} // namespace
} // namespace quarn
