#include "util/IPV6sorter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>

#include "util/ClientAddress.h"
#include "util/ProjectFileNames.h"

namespace quarn {
namespace {

static_assert(kIpv6RecordSize == 54);

// The text as a record holds it: up to a zero byte, at most 53 bytes. Numbering by this form
// gives an address the same number in the run that adds it and in every later run.
std::string_view StoredForm(std::string_view text) {
    text = text.substr(0, kIpv6RecordSize - 1);
    return text.substr(0, text.find('\0'));
}

} // namespace

IPV6sorter::IPV6sorter(std::filesystem::path resultFolder, bool mayAdd)
    : file_(std::move(resultFolder) / kIpv6FileName), mayAdd_(mayAdd) {
    slots_.assign(1024, 0);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file_, ec);
    if (ec) return;
    const auto count = static_cast<std::size_t>(size / kIpv6RecordSize);
    std::ifstream in(file_, std::ios::binary);
    for (std::size_t k = 1; k <= count; ++k) {
        // An unreadable record still takes its number, so that new numbers never reuse one.
        Record& r = records_.emplace_back();
        if (in && in.read(r.bytes, kIpv6RecordSize)) {
            r.bytes[kIpv6RecordSize - 1] = '\0';
            r.length = static_cast<std::uint8_t>(std::strlen(r.bytes));
            // The first record of a text keeps it, as a look-up during the run that wrote it did.
            if (*FindSlot(r.Text(), std::hash<std::string_view>{}(r.Text())) == 0)
                Insert(static_cast<std::uint32_t>(k));
        } else {
            std::memset(r.bytes, 0, sizeof r.bytes);
            r.length = 0;
        }
    }
    written_ = static_cast<std::uint32_t>(count);
}

IPV6sorter::~IPV6sorter() {
    try {
        Flush();
    } catch (...) {
    }
}

std::uint32_t* IPV6sorter::FindSlot(std::string_view text, std::size_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint32_t& slot = slots_[i];
        if (slot == 0 || records_[slot - 1].Text() == text) return &slot;
    }
}

void IPV6sorter::Insert(std::uint32_t number) {
    if ((records_.size() + 1) * 2 > slots_.size()) Grow();
    const std::string_view text = records_[number - 1].Text();
    *FindSlot(text, std::hash<std::string_view>{}(text)) = number;
}

void IPV6sorter::Grow() {
    std::vector<std::uint32_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    for (std::uint32_t number : old) {
        if (number == 0) continue;
        const std::string_view text = records_[number - 1].Text();
        *FindSlot(text, std::hash<std::string_view>{}(text)) = number;
    }
}

std::uint32_t IPV6sorter::GetOrAddNumber(std::string_view text) {
    std::uint32_t number = 0;
    return GetNumber(text, number, true) ? number : 0;
}

bool IPV6sorter::GetNumber(std::string_view text, std::uint32_t& number, bool add) {
    text = StoredForm(text);
    const std::size_t hash = std::hash<std::string_view>{}(text);
    if (const std::uint32_t found = *FindSlot(text, hash); found != 0) {
        number = found;
        return true;
    }
    if (!add || !mayAdd_) return false;
    Record& r = records_.emplace_back();
    std::memset(r.bytes, 0, sizeof r.bytes);
    std::memcpy(r.bytes, text.data(), text.size());
    r.length = static_cast<std::uint8_t>(text.size());
    number = static_cast<std::uint32_t>(records_.size());
    Insert(number);
    return true;
}

bool IPV6sorter::Flush() {
    if (written_ >= records_.size()) return true;
    std::FILE* f = std::fopen(file_.c_str(), "r+b");
    if (!f) f = std::fopen(file_.c_str(), "w+b");
    if (!f) return false;
    // Record k lies at (k - 1) x 54 whatever a torn earlier write left behind the last whole record.
    bool ok = std::fseek(f, static_cast<long>(written_) * static_cast<long>(kIpv6RecordSize), SEEK_SET) == 0;
    std::uint32_t done = written_;
    for (; ok && done < records_.size(); ++done)
        ok = std::fwrite(records_[done].bytes, 1, kIpv6RecordSize, f) == kIpv6RecordSize;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return false;
    written_ = done;
    return true;
}

} // namespace quarn
