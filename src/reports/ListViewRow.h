// The record behind one line of a report-style list: the report list keeps one per result
// record; the visitor list and the spider pages use the same record for their own lines.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

struct ListViewRow {
    ListViewRow() = default;
    // n empty cells; index: the number of top rows before this one.
    ListViewRow(std::size_t n, std::int32_t index) : cells(n), shown(n), rowIndex(index) {}

    // Sets both the sort key and the shown text of cell i (cells beyond n are ignored).
    void SetCell(const std::string& text, std::size_t i) { SetCell(text, text, i); }
    void SetCell(const std::string& sortKey, const std::string& shownText, std::size_t i) {
        if (i >= cells.size()) return;
        cells[i] = sortKey;
        shown[i] = shownText;
    }
    void SetKey(std::string text) { key = std::move(text); }
    void AddLink(std::int32_t column) {
        hasLinks = true;
        links.push_back(column);
    }
    bool HasLinkInColumn(std::int32_t column) const {
        return hasLinks && std::find(links.begin(), links.end(), column) != links.end();
    }
    std::size_t CellCount() const { return cells.size(); }

    std::vector<std::string> cells; // sort keys (numbers padded so that bytes sort by value)
    std::vector<std::string> shown; // the texts the list shows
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
};

} // namespace quarn
