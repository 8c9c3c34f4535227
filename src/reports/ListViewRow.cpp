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

ListViewRow::ListViewRow(const ListViewRow& other) { *this = other; }

ListViewRow& ListViewRow::operator=(const ListViewRow& other) {
    if (this == &other) return *this;
    rowIndex = other.rowIndex;
    primaryKey = other.primaryKey;
    ownerKey = other.ownerKey;
    visitNumber = other.visitNumber;
    hasDetail = other.hasDetail;
    hasLinks = other.hasLinks;
    paidMark = other.paidMark;
    marked = other.marked;
    possibleSpider = other.possibleSpider;
    flaggedSpider = other.flaggedSpider;
    cellCount_ = other.cellCount_;
    linkBits_ = other.linkBits_;
    blockSize_ = other.blockSize_;
    block_.reset();
    if (other.block_) {
        block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
        std::memcpy(block_.get(), other.block_.get(), blockSize_);
    }
    extras_ = other.extras_ ? std::make_unique<Extras>(*other.extras_) : nullptr;
    return *this;
}

ListViewRow::~ListViewRow() = default;

ListViewRow::Extras& ListViewRow::MutableExtras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

std::uint32_t ListViewRow::EndOf(std::size_t i) const {
    std::uint32_t end = 0;
    std::memcpy(&end, block_.get() + 4 * i, sizeof end);
    return end;
}

std::size_t ListViewRow::PadOf(std::size_t i) const {
    return static_cast<unsigned char>(block_[4 * cellCount_ + i]);
}

std::string_view ListViewRow::SortKey(std::size_t i) const {
    if (i >= cellCount_ || !block_) return {};
    const std::uint32_t from = i == 0 ? 0 : EndOf(i - 1);
    return Block().substr(HeaderBytes() + from, EndOf(i) - from);
}

std::string_view ListViewRow::Text(std::size_t i) const {
    if (i >= cellCount_ || !block_) return {};
    return SortKey(i).substr(PadOf(i));
}

void ListViewRow::SetPaddedCell(std::string_view text, std::size_t pad, std::size_t i) {
    if (i >= cellCount_) return;
    const std::size_t header = HeaderBytes();
    const std::string_view old = block_ ? Block() : std::string_view();
    const std::size_t from = block_ && i > 0 ? EndOf(i - 1) : 0;
    const std::size_t to = block_ ? EndOf(i) : 0;
    const std::size_t keys = (block_ ? blockSize_ - header : 0) - (to - from) + text.size();
    auto block = std::make_unique_for_overwrite<char[]>(header + keys);
    char* out = block.get();
    if (block_) {
        std::memcpy(out, old.data(), header);
        std::memcpy(out + header, old.data() + header, from);
        std::memcpy(out + header + from + text.size(), old.data() + header + to, old.size() - header - to);
    } else {
        std::memset(out, 0, header);
    }
    std::memcpy(out + header + from, text.data(), text.size());
    const auto shift = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(to - from);
    for (std::size_t c = i; c < cellCount_; ++c) {
        std::uint32_t end = 0;
        std::memcpy(&end, out + 4 * c, sizeof end);
        end = static_cast<std::uint32_t>(end + shift);
        std::memcpy(out + 4 * c, &end, sizeof end);
    }
    out[4 * cellCount_ + i] = static_cast<char>(std::min({pad, text.size(), kMaxPad}));
    block_ = std::move(block);
    blockSize_ = static_cast<std::uint32_t>(header + keys);
}

void ListViewRow::SetCells(std::string_view texts, const std::uint32_t* ends, const std::size_t* widths) {
    std::size_t total = 0;
    for (std::size_t c = 0, from = 0; c < cellCount_; from = ends[c++])
        total += std::max<std::size_t>(ends[c] - from, widths[c]);
    blockSize_ = static_cast<std::uint32_t>(HeaderBytes() + total);
    block_ = std::make_unique_for_overwrite<char[]>(blockSize_);
    char* out = block_.get();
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
    for (auto& [cell, text] : MutableExtras().shown)
        if (cell == i) {
            text = std::move(utf8);
            return;
        }
    extras_->shown.emplace_back(static_cast<std::uint32_t>(i), std::move(utf8));
}

std::string ListViewRow::Shown(std::size_t i) const {
    if (extras_)
        for (const auto& [cell, text] : extras_->shown)
            if (cell == i) return text;
    const std::string_view t = Text(i);
    if (std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(t);
    return AnsiToUtf8(t);
}

void ListViewRow::SetKey(std::string text) { MutableExtras().key = std::move(text); }

const std::string& ListViewRow::Key() const {
    static const std::string none;
    return extras_ ? extras_->key : none;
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
    return extras_ && std::find(extras_->moreLinks.begin(), extras_->moreLinks.end(), column) !=
                          extras_->moreLinks.end();
}

} // namespace quarn
