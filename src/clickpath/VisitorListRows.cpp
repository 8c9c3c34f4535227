#include "clickpath/VisitorListRows.h"

#include <algorithm>
#include <cstring>

#include "clickpath/VisitorLines.h"
#include "platform/Ansi.h"

namespace quarn {

namespace {
constexpr std::int32_t kPossibleSpiderFlag = 0x1000;
}

std::array<bool, 10>& VisitorListSortFlags() {
    static std::array<bool, 10> flags{};
    return flags;
}

void VisitorListRows::Fill(const VisitorListSource& s) {
    rows_.clear();
    sourceCells_.clear();
    city_ = s.cityColumn;
    cells_ = city_ ? 8 : 7;
    visible_ = 0;
    if (!s.lines) return;
    std::size_t visit = 0, flag = 0, key = 0;
    std::int32_t position = 0;
    for (const std::vector<std::string>& line : *s.lines) {
        auto row = std::make_unique<ListViewRow>(cells_, position);
        const bool aol = !line.empty() && line[0] == kAolGroupText;
        row->visitNumber = -1;
        if (s.visitNumbers && !aol) {
            if (visit < s.visitNumbers->size()) {
                row->visitNumber = (*s.visitNumbers)[visit++];
                if (s.marked && s.marked->count(row->visitNumber)) row->marked = 1;
            }
            if (s.flags && flag < s.flags->size())
                row->possibleSpider = ((*s.flags)[flag++] & kPossibleSpiderFlag) ? 1 : 0;
        }
        if (visible_ == 0) visible_ = std::min(line.size(), cells_ - 1);
        const std::size_t used = std::min(line.size(), cells_ - 1);
        for (std::size_t i = 0; i < used; ++i) {
            if (i == 2 || i == 3) {
                const std::size_t pad = line[i].size() < 4 ? 4 - line[i].size() : 0;
                row->SetPaddedCell(std::string(pad, ' ') + line[i], pad, i);
            } else {
                row->SetCell(line[i], i);
            }
        }
        std::size_t next = used;
        if (used != cells_ - 1) row->SetCell("-", next++);
        if (next < cells_) row->SetCell(std::to_string(position), next);
        if (aol)
            row->SetKey("AOL");
        else if (s.keys && key < s.keys->size())
            row->SetKey((*s.keys)[key++]);
        rows_.push_back(std::move(row));
        sourceCells_.push_back(used);
        ++position;
    }
}

std::string VisitorListRows::ShownText(std::size_t row, std::size_t column) const {
    return column < sourceCells_[row] ? rows_[row]->Shown(column) : std::string();
}

std::int32_t VisitorListRows::SourceIndex(std::size_t i) const { return rows_[i]->rowIndex; }

std::vector<std::size_t> VisitorListRows::SortedOrder(const std::vector<std::size_t>& rows, int column,
                                                      bool ascending) const {
    std::vector<std::size_t> order = rows;
    if (column >= 10) ascending = false;
    const auto c = static_cast<std::size_t>(std::max(column, 0));
    auto cell = [&](std::size_t r) { return rows_[r]->SortKey(c); };
    auto less = [](std::string_view a, std::string_view b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return ascending ? less(cell(a), cell(b)) : less(cell(b), cell(a));
    });
    return order;
}

std::string VisitorListRows::CopyText(const std::vector<std::size_t>& rows) const {
    std::string text =
        city_ ? "IP/Cookie\tTime In\tNb Pages\tNb Hits Files\tCountry\tReferrer\tCity/Organisation\tIP\r\n"
              : "IP/Cookie\tTime In\tNb Pages\tNb Hits Files\tCountry\tReferrer\tIP\r\n";
    for (std::size_t r : rows) {
        const ListViewRow& row = *rows_[r];
        for (std::size_t i = 0; i < visible_; ++i) {
            if (i) text += '\t';
            text += ShownText(r, i);
        }
        text += '\t';
        text += AnsiToUtf8(row.Key());
        text += "\r\n";
    }
    return text;
}

} // namespace quarn
