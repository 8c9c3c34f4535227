#include "store/IPV6sorter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "store/ClientAddress.h"
#include "store/ProjectFileNames.h"

namespace quarn {
namespace {

// The text as a record holds it: up to a zero byte, at most 53 bytes. Numbering by this form
// gives an address the same number in the run that adds it and in every later run.
std::string_view StoredForm(std::string_view text) {
    text = text.substr(0, kIpv6RecordSize - 1);
    return text.substr(0, text.find('\0'));
}

} // namespace

IPV6sorter::IPV6sorter(std::filesystem::path resultFolder, bool mayAdd)
    : file_(std::move(resultFolder) / kIpv6FileName), mayAdd_(mayAdd) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file_, ec);
    if (ec) return;
    const auto count = static_cast<std::size_t>(size / kIpv6RecordSize);
    texts_.reserve(count);
    std::ifstream in(file_, std::ios::binary);
    char record[kIpv6RecordSize];
    for (std::size_t k = 1; k <= count; ++k) {
        // An unreadable record still takes its number, so that new numbers never reuse one.
        std::string text;
        if (in && in.read(record, kIpv6RecordSize)) {
            std::size_t len = 0;
            while (len < kIpv6RecordSize && record[len] != '\0') ++len;
            text.assign(record, len);
            numbers_.emplace(text, static_cast<std::uint32_t>(k));
        }
        texts_.push_back(std::move(text));
    }
    written_ = static_cast<std::uint32_t>(count);
}

IPV6sorter::~IPV6sorter() {
    try {
        Flush();
    } catch (...) {
    }
}

std::uint32_t IPV6sorter::GetOrAddNumber(std::string_view text) {
    std::uint32_t number = 0;
    return GetNumber(text, number, true) ? number : 0;
}

bool IPV6sorter::GetNumber(std::string_view text, std::uint32_t& number, bool add) {
    text = StoredForm(text);
    if (const auto it = numbers_.find(text); it != numbers_.end()) {
        number = it->second;
        return true;
    }
    if (!add || !mayAdd_) return false;
    texts_.emplace_back(text);
    number = static_cast<std::uint32_t>(texts_.size());
    numbers_.emplace(std::string(text), number);
    return true;
}

bool IPV6sorter::Flush() {
    if (written_ >= texts_.size()) return true;
    std::FILE* f = std::fopen(file_.c_str(), "r+b");
    if (!f) f = std::fopen(file_.c_str(), "w+b");
    if (!f) return false;
    // Record k lies at (k - 1) x 54 whatever a torn earlier write left behind the last whole record.
    bool ok = std::fseek(f, static_cast<long>(written_) * static_cast<long>(kIpv6RecordSize), SEEK_SET) == 0;
    char record[kIpv6RecordSize];
    std::uint32_t done = written_;
    for (; ok && done < texts_.size(); ++done) {
        std::memset(record, 0, sizeof record);
        const std::string& text = texts_[done];
        std::memcpy(record, text.data(), text.size());  // the stored form: at most 53 bytes
        ok = std::fwrite(record, 1, sizeof record, f) == sizeof record;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return false;
    written_ = done;
    return true;
}

} // namespace quarn
