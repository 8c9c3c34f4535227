#include "reports/ListViewRow.h"

#include <algorithm>
#include <cstring>

#include "platform/Ansi.h"

namespace quarn {

namespace {

constexpr std::size_t kMaxPad = 255;
constexpr std::size_t kLinkBits = 64;

} // namespace

ListViewRow::ListViewRow(std::size_t n, std::int32_t index)
    : rowIndex(index), cellCount_(static_cast<std::uint32_t>(n)) {}

std::uint32_t ListViewRow::EndOf(std::size_t i) const {
    std::uint32_t end = 0;
    std::memcpy(&end, block_.data() + 4 * i, sizeof end);
    return end;
}

std::size_t ListViewRow::PadOf(std::size_t i) const {
    return static_cast<unsigned char>(block_[4 * cellCount_ + i]);
}

std::string_view ListViewRow::SortKey(std::size_t i) const {
    if (i >= cellCount_ || block_.empty()) return {};
    const std::uint32_t from = i == 0 ? 0 : EndOf(i - 1);
    return std::string_view(block_).substr(HeaderBytes() + from, EndOf(i) - from);
}

std::string_view ListViewRow::Text(std::size_t i) const {
    if (i >= cellCount_ || block_.empty()) return {};
    return SortKey(i).substr(PadOf(i));
}

void ListViewRow::SetPaddedCell(std::string_view text, std::size_t pad, std::size_t i) {
    if (i >= cellCount_) return;
    if (block_.empty()) block_.assign(HeaderBytes(), '\0');
    const std::size_t from = HeaderBytes() + (i == 0 ? 0 : EndOf(i - 1));
    const std::size_t old = HeaderBytes() + EndOf(i) - from;
    block_.replace(from, old, text);
    const auto shift = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(old);
    for (std::size_t c = i; c < cellCount_; ++c) {
        const auto end = static_cast<std::uint32_t>(EndOf(c) + shift);
        std::memcpy(block_.data() + 4 * c, &end, sizeof end);
    }
    block_[4 * cellCount_ + i] = static_cast<char>(std::min({pad, text.size(), kMaxPad}));
}

void ListViewRow::SetCells(std::string_view texts, const std::uint32_t* ends, const std::size_t* widths) {
    std::size_t total = 0;
    for (std::size_t c = 0, from = 0; c < cellCount_; from = ends[c++])
        total += std::max<std::size_t>(ends[c] - from, widths[c]);
    block_.resize(HeaderBytes() + total);
    char* out = block_.data();
    char* keys = out + HeaderBytes();
    std::uint32_t at = 0;
    for (std::size_t c = 0, from = 0; c < cellCount_; from = ends[c++]) {
        const std::size_t length = ends[c] - from;
        const std::size_t pad = widths[c] > length ? widths[c] - length : 0;
        std::memset(keys + at, ' ', pad);
        std::memcpy(keys + at + pad, texts.data() + from, length);
        at += static_cast<std::uint32_t>(pad + length);
        std::memcpy(out + 4 * c, &at, sizeof at);
        out[4 * cellCount_ + c] = static_cast<char>(std::min(pad, kMaxPad));
    }
}

void ListViewRow::SetShownText(std::string utf8, std::size_t i) {
    if (i >= cellCount_) return;
    for (auto& [cell, text] : shown_)
        if (cell == i) {
            text = std::move(utf8);
            return;
        }
    shown_.emplace_back(static_cast<std::uint32_t>(i), std::move(utf8));
}

std::string ListViewRow::Shown(std::size_t i) const {
    for (const auto& [cell, text] : shown_)
        if (cell == i) return text;
    const std::string_view t = Text(i);
    if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(t);
    return AnsiToUtf8(t);
}

void ListViewRow::AddLink(std::int32_t column) {
    hasLinks = true;
    if (column >= 0 && static_cast<std::size_t>(column) < kLinkBits)
        linkBits_ |= std::uint64_t{1} << column;
    else
        moreLinks_.push_back(column);
}

bool ListViewRow::HasLinkInColumn(std::int32_t column) const {
    if (!hasLinks) return false;
    if (column >= 0 && static_cast<std::size_t>(column) < kLinkBits) return (linkBits_ >> column) & 1u;
    return std::find(moreLinks_.begin(), moreLinks_.end(), column) != moreLinks_.end();
}

} // namespace quarn
