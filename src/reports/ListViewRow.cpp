#include "reports/ListViewRow.h"

#include <algorithm>
#include <cstring>

#include "platform/Ansi.h"

namespace quarn {

namespace {

constexpr std::size_t kMaxPad = 255;
constexpr std::size_t kLinkBits = 64;

// Where cell i's key ends, from a block's header.
std::uint32_t EndIn(const char* block, std::size_t i) {
    std::uint32_t end = 0;
    std::memcpy(&end, block + 4 * i, sizeof end);
    return end;
}

} // namespace

ListViewRow::CellBlock::CellBlock(const CellBlock& other) { *this = other; }

ListViewRow::CellBlock& ListViewRow::CellBlock::operator=(const CellBlock& other) {
    if (this == &other) return *this;
    bytes.reset();
    if (other.bytes) {
        bytes = std::make_unique_for_overwrite<char[]>(other.size);
        std::memcpy(bytes.get(), other.bytes.get(), other.size);
    }
    size = other.size;
    cells = other.cells;
    return *this;
}

ListViewRow::ExtrasPtr::ExtrasPtr(const ExtrasPtr& other)
    : p(other.p ? std::make_unique<Extras>(*other.p) : nullptr) {}

ListViewRow::ExtrasPtr& ListViewRow::ExtrasPtr::operator=(const ExtrasPtr& other) {
    if (this != &other) p = other.p ? std::make_unique<Extras>(*other.p) : nullptr;
    return *this;
}

ListViewRow::ListViewRow(std::size_t n, std::int32_t index) : rowIndex(index), block_(n) {}

ListViewRow::Extras& ListViewRow::MutableExtras() {
    if (!extras_.p) extras_.p = std::make_unique<Extras>();
    return *extras_.p;
}

char* ListViewRow::NewBlock(std::size_t size) {
    block_.bytes = std::make_unique_for_overwrite<char[]>(size);
    block_.size = static_cast<std::uint32_t>(size);
    return block_.bytes.get();
}

std::uint32_t ListViewRow::EndOf(std::size_t i) const { return EndIn(block_.bytes.get(), i); }

std::size_t ListViewRow::PadOf(std::size_t i) const {
    return static_cast<unsigned char>(block_.bytes[4 * block_.cells + i]);
}

std::string_view ListViewRow::SortKey(std::size_t i) const {
    if (i >= block_.cells || !block_.bytes) return {};
    const std::uint32_t from = i == 0 ? 0 : EndOf(i - 1);
    return Block().substr(HeaderBytes() + from, EndOf(i) - from);
}

std::string_view ListViewRow::Text(std::size_t i) const {
    if (i >= block_.cells || !block_.bytes) return {};
    return SortKey(i).substr(PadOf(i));
}

void ListViewRow::SetPaddedCell(std::string_view text, std::size_t pad, std::size_t i) {
    if (i >= block_.cells) return;
    const std::size_t header = HeaderBytes();
    CellBlock old = std::move(block_);
    block_.cells = old.cells;
    const std::string_view was(old.bytes.get(), old.size);
    const std::size_t from = old.bytes && i > 0 ? EndIn(was.data(), i - 1) : 0;
    const std::size_t to = old.bytes ? EndIn(was.data(), i) : 0;
    const std::size_t keys = (old.bytes ? old.size - header : 0) - (to - from) + text.size();
    char* out = NewBlock(header + keys);
    if (old.bytes) {
        std::memcpy(out, was.data(), header + from);
        std::memcpy(out + header + from + text.size(), was.data() + header + to, was.size() - header - to);
    } else {
        std::memset(out, 0, header);
    }
    std::memcpy(out + header + from, text.data(), text.size());
    const auto shift = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(to - from);
    for (std::size_t c = i; c < block_.cells; ++c) {
        const auto end = static_cast<std::uint32_t>(EndOf(c) + shift);
        std::memcpy(out + 4 * c, &end, sizeof end);
    }
    out[4 * block_.cells + i] = static_cast<char>(std::min({pad, text.size(), kMaxPad}));
}

void ListViewRow::SetCells(std::string_view texts, const std::uint32_t* ends, const std::size_t* widths) {
    std::size_t total = 0;
    for (std::size_t c = 0, from = 0; c < block_.cells; from = ends[c++])
        total += std::max<std::size_t>(ends[c] - from, widths[c]);
    char* out = NewBlock(HeaderBytes() + total);
    char* keys = out + HeaderBytes();
    std::uint32_t at = 0;
    for (std::size_t c = 0, from = 0; c < block_.cells; from = ends[c++]) {
        const std::size_t length = ends[c] - from;
        const std::size_t pad = widths[c] > length ? widths[c] - length : 0;
        std::memset(keys + at, ' ', pad);
        std::memcpy(keys + at + pad, texts.data() + from, length);
        at += static_cast<std::uint32_t>(pad + length);
        std::memcpy(out + 4 * c, &at, sizeof at);
        out[4 * block_.cells + c] = static_cast<char>(std::min(pad, kMaxPad));
    }
}

void ListViewRow::SetShownText(std::string utf8, std::size_t i) {
    if (i >= block_.cells) return;
    auto& shown = MutableExtras().shown;
    for (auto& [cell, text] : shown)
        if (cell == i) {
            text = std::move(utf8);
            return;
        }
    shown.emplace_back(static_cast<std::uint32_t>(i), std::move(utf8));
}

std::string ListViewRow::Shown(std::size_t i) const {
    if (extras_.p)
        for (const auto& [cell, text] : extras_.p->shown)
            if (cell == i) return text;
    const std::string_view t = Text(i);
    if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(t);
    return AnsiToUtf8(t);
}

void ListViewRow::SetKey(std::string text) { MutableExtras().key = std::move(text); }

const std::string& ListViewRow::Key() const {
    static const std::string none;
    return extras_.p ? extras_.p->key : none;
}

void ListViewRow::AddLink(std::int32_t column) {
    hasLinks = true;
    if (column >= 0 && static_cast<std::size_t>(column) < kLinkBits)
        linkBits_ |= std::uint64_t{1} << column;
    else
        MutableExtras().moreLinks.push_back(column);
}

bool ListViewRow::HasLinkInColumn(std::int32_t column) const {
    if (!hasLinks) return false;
    if (column >= 0 && static_cast<std::size_t>(column) < kLinkBits) return (linkBits_ >> column) & 1u;
    const auto* extras = extras_.p.get();
    return extras &&
           std::find(extras->moreLinks.begin(), extras->moreLinks.end(), column) != extras->moreLinks.end();
}

} // namespace quarn
