// The record behind one line of a report-style list: the report list keeps one per result
// record; the visitor list and the spider pages use the same record for their own lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

struct ListViewRow {
    ListViewRow() = default;
    // n empty cells; index: the number of top rows before this one.
    ListViewRow(std::size_t n, std::int32_t index);

    // Cell i's sort key and shown text are the 8-bit text (cells beyond n are ignored).
    void SetCell(std::string text, std::size_t i) { SetPaddedCell(std::move(text), 0, i); }
    // Cell i's sort key is the text; the list shows it without its first `pad` bytes.
    void SetPaddedCell(std::string key, std::size_t pad, std::size_t i);
    // Cell i shows this UTF-8 text instead (aliases, decoded texts, "View Detail").
    void SetShownText(std::string utf8, std::size_t i);
    // The text the list shows in cell i, as UTF-8.
    std::string Shown(std::size_t i) const;
    // The 8-bit text of cell i without its sort padding.
    std::string_view Text(std::size_t i) const;

    void SetKey(std::string text) { key = std::move(text); }
    void AddLink(std::int32_t column) {
        hasLinks = true;
        links.push_back(column);
    }
    bool HasLinkInColumn(std::int32_t column) const;
    std::size_t CellCount() const { return cells.size(); }

    std::vector<std::string> cells; // sort keys: numbers padded so that bytes sort by value
    std::string key;
    std::int32_t rowIndex = 0;
    bool hasDetail = false;
    bool hasLinks = false;
    bool paidMark = false; // report 21: the key is a marked (paid) referrer
    std::int32_t primaryKey = 0;
    std::int32_t ownerKey = 0;       // 0 for a top row
    std::vector<std::int32_t> links; // list columns of the row's link cells
    // The visitor list's marks: marked with "*", possible extra spider, flagged as spider.
    std::uint8_t marked = 0;
    std::uint8_t possibleSpider = 0;
    std::uint8_t flaggedSpider = 0;
    std::int32_t visitNumber = 0;

  private:
    std::string pad_; // per cell the bytes of sort padding (at most 255), kept in place for short rows
    std::vector<std::string> shown_; // empty until a cell gets a text of its own
    std::vector<bool> hasShown_;
};

} // namespace quarn
