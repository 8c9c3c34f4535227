#include "reports/ClickPathRefs.h"

#include "platform/AtomicFile.h"
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/Bytes.h"

namespace quarn {

namespace {

bool ReadWords(const std::filesystem::path& file, std::vector<std::int32_t>& words) {
    words.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    words.reserve(bytes.size() / 4);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        words.push_back(le::GetI32(bytes.data() + i));
    return true;
}

std::vector<char> ToBytes(const std::vector<std::int32_t>& words) {
    std::vector<char> bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        le::PutI32(bytes.data() + 4 * i, words[i]);
    return bytes;
}

// Calls f(id, first, end) for every whole block (word positions of its rows).
template <class F> void ForEachBlock(const std::vector<std::int32_t>& w, F f) {
    std::size_t pos = 0;
    while (pos + 2 <= w.size()) {
        const std::int32_t id = w[pos];
        const std::int64_t len = w[pos + 1];
        if (len < 0 || pos + 2 + static_cast<std::size_t>(len) > w.size()) return;
        f(id, pos, pos + 2 + static_cast<std::size_t>(len));
        pos += 2 + static_cast<std::size_t>(len);
    }
}

RefRows RowsOf(const std::vector<std::int32_t>& w, std::size_t begin, std::size_t end) {
    RefRows rows;
    std::size_t p = begin + 2;
    while (p + 2 <= end) {
        const std::int32_t row = w[p];
        const std::int64_t n = w[p + 1];
        if (n < 0 || p + 2 + static_cast<std::size_t>(n) > end) break;
        // The first row of a number in a block is the one the list view shows.
        rows.emplace(row, std::vector<std::int32_t>(w.begin() + static_cast<std::ptrdiff_t>(p + 2),
                                                    w.begin() + static_cast<std::ptrdiff_t>(p + 2 + n)));
        p += 2 + static_cast<std::size_t>(n);
    }
    return rows;
}

bool WriteWhole(const std::filesystem::path& file, const std::vector<std::int32_t>& words) {
    const auto bytes = ToBytes(words);
    return ReplaceFileContents(file, std::string_view(bytes.data(), bytes.size()));
}

bool AppendWords(const std::filesystem::path& file, const std::vector<std::int32_t>& words) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return false;
    const auto bytes = ToBytes(words);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

std::filesystem::path ClickPathRefsFile(const std::filesystem::path& resultStore) {
    return resultStore.parent_path() / kClickPathRefsName;
}

ClickPathRefBlock::ClickPathRefBlock(std::filesystem::path file, std::int32_t reportId)
    : file_(std::move(file)) {
    words_ = {reportId, 0};
}

ClickPathRefBlock::~ClickPathRefBlock() { Close(); }

void ClickPathRefBlock::AddEntries(const std::vector<std::int32_t>& entries) {
    words_.insert(words_.end(), entries.begin(), entries.end());
}

void ClickPathRefBlock::AddRow(std::int32_t row, const std::vector<std::int32_t>& references) {
    if (closed_) return;
    words_.push_back(row);
    words_.push_back(static_cast<std::int32_t>(references.size()));
    words_.insert(words_.end(), references.begin(), references.end());
}

bool ClickPathRefBlock::Close() {
    if (closed_) return true;
    closed_ = true;
    words_[1] = static_cast<std::int32_t>(words_.size() - 2);
    return AppendWords(file_, words_);
}

std::optional<RefRows> ReadRefBlock(const std::filesystem::path& file, std::int32_t reportId) {
    std::vector<std::int32_t> w;
    if (!ReadWords(file, w)) return std::nullopt;
    std::optional<RefRows> found;
    // Later runs append their blocks: the newest block of the report holds its current rows.
    ForEachBlock(w, [&](std::int32_t id, std::size_t b, std::size_t e) {
        if (id == reportId) found = RowsOf(w, b, e);
    });
    return found;
}

std::vector<std::int32_t> ReadRowRefs(const std::filesystem::path& file, std::int32_t reportId,
                                      std::int32_t row) {
    auto rows = ReadRefBlock(file, reportId);
    if (!rows) return {};
    auto it = rows->find(row);
    return it == rows->end() ? std::vector<std::int32_t>{} : it->second;
}

bool ReplaceRefBlock(const std::filesystem::path& file, std::int32_t reportId, const RefRows& rows) {
    std::vector<std::int32_t> w;
    if (!ReadWords(file, w)) return false;
    std::vector<std::int32_t> out;
    ForEachBlock(w, [&](std::int32_t id, std::size_t b, std::size_t e) {
        if (id != reportId)
            out.insert(out.end(), w.begin() + static_cast<std::ptrdiff_t>(b),
                       w.begin() + static_cast<std::ptrdiff_t>(e));
    });
    const std::size_t head = out.size();
    out.push_back(reportId);
    out.push_back(0);
    for (const auto& [row, refs] : rows) {
        out.push_back(row);
        out.push_back(static_cast<std::int32_t>(refs.size()));
        out.insert(out.end(), refs.begin(), refs.end());
    }
    out[head + 1] = static_cast<std::int32_t>(out.size() - head - 2);
    return WriteWhole(file, out);
}

bool AppendRefBlocks(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::vector<std::int32_t> w;
    if (!ReadWords(from, w)) return false;
    std::vector<std::int32_t> whole;
    ForEachBlock(w, [&](std::int32_t, std::size_t b, std::size_t e) {
        whole.insert(whole.end(), w.begin() + static_cast<std::ptrdiff_t>(b),
                     w.begin() + static_cast<std::ptrdiff_t>(e));
    });
    return whole.empty() || AppendWords(to, whole);
}

} // namespace quarn
