// The rows of the visitor list window: the kept row of every listed visitor (cells padded for
// the byte-wise sort, hidden row number, visitor key, marks), the shared sort directions and
// the clipboard text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "reports/ListViewRow.h"

namespace quarn {

// One direction flag per column index 0 to 9, shared by every visitor list; set: ascending.
std::array<bool, 10>& VisitorListSortFlags();

struct VisitorListSource {
    const std::vector<std::vector<std::string>>* lines = nullptr; // visible cells per visitor
    const std::vector<std::int32_t>* visitNumbers = nullptr;      // the trail visit numbers
    const std::vector<std::int32_t>* flags = nullptr;             // bit 0x1000: possible extra spider
    const std::set<std::int32_t>* marked = nullptr;
    const std::vector<std::string>* keys = nullptr; // visitor keys (address or cookie)
    bool cityColumn = false;
};

class VisitorListRows {
  public:
    // Builds the kept rows (mode 0 fill). A source row with more cells than the list has is
    // trimmed to them; one with a cell less gets "-" for the city.
    void Fill(const VisitorListSource& source);

    std::size_t Size() const { return rows_.size(); }
    const ListViewRow& Row(std::size_t i) const { return *rows_[i]; }
    ListViewRow& Row(std::size_t i) { return *rows_[i]; }
    std::size_t VisibleCells() const { return visible_; }
    std::size_t CellCount() const { return cells_; }
    // The text the list shows in a cell (UTF-8): the source row's cell, empty beyond them.
    std::string ShownText(std::size_t row, std::size_t column) const;
    // The source position of a kept row (its hidden row number).
    std::int32_t SourceIndex(std::size_t i) const;

    // The order of the kept rows after sorting by column with the given direction (ascending:
    // the smaller padded cell first); columns of 10 and more sort descending.
    std::vector<std::size_t> SortedOrder(const std::vector<std::size_t>& rows, int column,
                                         bool ascending) const;

    // The clipboard text of the given kept rows (shown texts, key text, "\r\n").
    std::string CopyText(const std::vector<std::size_t>& rows) const;

  private:
    std::vector<std::unique_ptr<ListViewRow>> rows_;
    std::vector<std::size_t> sourceCells_; // per kept row the cells its source row had
    std::size_t visible_ = 0;
    std::size_t cells_ = 7;
    bool city_ = false;
};

} // namespace quarn
