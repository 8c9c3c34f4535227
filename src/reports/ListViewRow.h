// The record behind one line of a report-style list: the report list keeps one per result
// record; the visitor list and the spider pages use the same record for their own lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

struct ListViewRow {
    ListViewRow() = default;
    // n empty cells; index: the number of top rows before this one.
    ListViewRow(std::size_t n, std::int32_t index);

    // Cell i's sort key and shown text are the 8-bit text (cells beyond n are ignored).
    void SetCell(std::string_view text, std::size_t i) { SetPaddedCell(text, 0, i); }
    // Cell i's sort key is the text; the list shows it without its first `pad` bytes.
    void SetPaddedCell(std::string_view key, std::size_t pad, std::size_t i);
    // Every cell at once: cell i is texts[ends[i-1] .. ends[i]) (from 0 for the first), with
    // spaces before it up to widths[i] bytes as sort padding (a text as wide or wider stays as it is).
    void SetCells(std::string_view texts, const std::uint32_t* ends, const std::size_t* widths);
    // Cell i shows this UTF-8 text instead (aliases, decoded texts, "View Detail").
    void SetShownText(std::string utf8, std::size_t i);
    // The text the list shows in cell i, as UTF-8.
    std::string Shown(std::size_t i) const;
    // The 8-bit text of cell i without its sort padding.
    std::string_view Text(std::size_t i) const;
    // Cell i's sort key: numbers padded so that bytes sort by value (empty beyond the cells).
    std::string_view SortKey(std::size_t i) const;

    // The row's key text (the visitor list's identity of a line); empty unless set.
    void SetKey(std::string text);
    const std::string& Key() const;
    void AddLink(std::int32_t column);
    bool HasLinkInColumn(std::int32_t column) const;
    std::size_t CellCount() const { return block_.cells; }

    std::int32_t rowIndex = 0;
    std::int32_t primaryKey = 0;
    std::int32_t ownerKey = 0; // 0 for a top row
    std::int32_t visitNumber = 0;
    bool hasDetail = false;
    bool hasLinks = false;
    bool paidMark = false; // report 21: the key is a marked (paid) referrer
    // The visitor list's marks: marked with "*", possible extra spider, flagged as spider.
    std::uint8_t marked = 0;
    std::uint8_t possibleSpider = 0;
    std::uint8_t flaggedSpider = 0;

  private:
    // What few rows have.
    struct Extras {
        std::string key;
        std::vector<std::pair<std::uint32_t, std::string>> shown; // cells with a text of their own
        std::vector<std::int32_t> moreLinks;                      // link columns from 64 on
    };
    // A list holds 100,000 of these, so a row is small and its cells share one block: per cell
    // the offset where its key ends (4 bytes) and its bytes of sort padding (1 byte, at most
    // 255), then the keys side by side. No bytes while every cell is empty.
    struct CellBlock {
        CellBlock() = default;
        explicit CellBlock(std::size_t n) : cells(static_cast<std::uint32_t>(n)) {}
        CellBlock(const CellBlock& other);
        CellBlock& operator=(const CellBlock& other);
        CellBlock(CellBlock&&) noexcept = default;
        CellBlock& operator=(CellBlock&&) noexcept = default;
        std::unique_ptr<char[]> bytes;
        std::uint32_t size = 0;  // of bytes
        std::uint32_t cells = 0; // cells of the row
    };
    // The extras, copied with the row.
    struct ExtrasPtr {
        ExtrasPtr() = default;
        ExtrasPtr(const ExtrasPtr& other);
        ExtrasPtr& operator=(const ExtrasPtr& other);
        ExtrasPtr(ExtrasPtr&&) noexcept = default;
        ExtrasPtr& operator=(ExtrasPtr&&) noexcept = default;
        std::unique_ptr<Extras> p;
    };

    CellBlock block_;
    std::uint64_t linkBits_ = 0; // list columns 0-63 of the row's link cells
    ExtrasPtr extras_;

    Extras& MutableExtras();
    std::string_view Block() const { return {block_.bytes.get(), block_.size}; }
    // Puts fresh bytes of the given size in place of the block's.
    char* NewBlock(std::size_t size);
    std::uint32_t EndOf(std::size_t i) const;
    std::size_t PadOf(std::size_t i) const;
    std::size_t HeaderBytes() const { return block_.cells * 5u; }
};

} // namespace quarn
