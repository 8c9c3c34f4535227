#include "reports/ListViewRow.h"

#include <algorithm>

#include "platform/Ansi.h"

namespace quarn {

ListViewRow::ListViewRow(std::size_t n, std::int32_t index) : cells(n), rowIndex(index), pad_(n, '\0') {}

void ListViewRow::SetPaddedCell(std::string text, std::size_t pad, std::size_t i) {
    if (i >= cells.size()) return;
    if (pad_.size() < cells.size()) pad_.resize(cells.size(), '\0');
    pad_[i] = static_cast<char>(std::min<std::size_t>({pad, text.size(), 255}));
    cells[i] = std::move(text);
}

void ListViewRow::SetShownText(std::string utf8, std::size_t i) {
    if (i >= cells.size()) return;
    if (shown_.size() < cells.size()) {
        shown_.resize(cells.size());
        hasShown_.resize(cells.size(), false);
    }
    shown_[i] = std::move(utf8);
    hasShown_[i] = true;
}

std::string_view ListViewRow::Text(std::size_t i) const {
    if (i >= cells.size()) return {};
    std::string_view t = cells[i];
    return i < pad_.size() ? t.substr(static_cast<unsigned char>(pad_[i])) : t;
}

std::string ListViewRow::Shown(std::size_t i) const {
    if (i < hasShown_.size() && hasShown_[i]) return shown_[i];
    const std::string_view t = Text(i);
    if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(t);
    return AnsiToUtf8(t);
}

bool ListViewRow::HasLinkInColumn(std::int32_t column) const {
    return hasLinks && std::find(links.begin(), links.end(), column) != links.end();
}

} // namespace quarn
