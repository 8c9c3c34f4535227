#include "reports/ClickPathRefs.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/Bytes.h"

namespace quarn {

namespace {

// Words at a word position of an open file; false when the file ends first.
bool ReadWordsAt(std::ifstream& in, std::size_t position, std::size_t count,
                 std::vector<std::int32_t>& words) {
    std::vector<char> bytes(count * 4);
    in.seekg(static_cast<std::streamoff>(position * 4));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    words.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        words[i] = le::GetI32(bytes.data() + 4 * i);
    return true;
}

bool ReadWords(const std::filesystem::path& file, std::vector<std::int32_t>& words) {
    words.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    return ReadWordsAt(in, 0, static_cast<std::size_t>(size / 4), words);
}

// The words as the file holds them (little-endian): on a little-endian host the words' own
// bytes, so that a block of megabytes is not copied before it is written; elsewhere turned into
// `scratch`.
std::string_view FileBytes(std::span<const std::int32_t> words, std::vector<char>& scratch) {
    if constexpr (std::endian::native == std::endian::little) {
        return {reinterpret_cast<const char*>(words.data()), words.size() * 4};
    } else {
        scratch.resize(words.size() * 4);
        for (std::size_t i = 0; i < words.size(); ++i)
            le::PutI32(scratch.data() + 4 * i, words[i]);
        return {scratch.data(), scratch.size()};
    }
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

// The rows of a block's words without its head.
RefRows RowsOf(const std::vector<std::int32_t>& w) {
    RefRows rows;
    ForEachRefRow(w.data(), w.data() + w.size(),
                  [&rows](std::int32_t row, const std::int32_t* refs, std::size_t n) {
                      // The first row of a number in a block is the one the list view shows.
                      rows.emplace(row, std::vector<std::int32_t>(refs, refs + n));
                  });
    return rows;
}

bool WriteWhole(const std::filesystem::path& file, const std::vector<std::int32_t>& words) {
    std::vector<char> scratch;
    return ReplaceFileContents(file, FileBytes(words, scratch));
}

// Appends the pieces in their order as one write of the file's stream.
bool AppendWords(const std::filesystem::path& file, std::span<const std::span<const std::int32_t>> pieces) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    if (!out) return false;
    std::vector<char> scratch;
    for (const std::span<const std::int32_t> words : pieces) {
        const std::string_view bytes = FileBytes(words, scratch);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    out.flush();
    return static_cast<bool>(out);
}

} // namespace

std::filesystem::path ClickPathRefsFile(const std::filesystem::path& resultStore) {
    return resultStore.parent_path() / kClickPathRefsName;
}

ClickPathRefBlock::ClickPathRefBlock(std::filesystem::path file, std::int32_t reportId)
    : file_(std::move(file)), reportId_(reportId) {}

ClickPathRefBlock::~ClickPathRefBlock() { Close(); }

void ClickPathRefBlock::AddEntries(std::span<const std::int32_t> entries) {
    if (closed_ || entries.empty()) return;
    parts_.push_back({nullptr, entries});
}

void ClickPathRefBlock::AddRow(std::int32_t row, const std::vector<std::int32_t>& references) {
    if (closed_) return;
    if (parts_.empty() || !parts_.back().copied) {
        copied_.emplace_back();
        parts_.push_back({&copied_.back(), {}});
    }
    std::vector<std::int32_t>& words = *parts_.back().copied;
    words.push_back(row);
    words.push_back(static_cast<std::int32_t>(references.size()));
    words.insert(words.end(), references.begin(), references.end());
}

bool ClickPathRefBlock::Close() {
    if (closed_) return true;
    closed_ = true;
    std::vector<std::span<const std::int32_t>> pieces(1);
    std::size_t length = 0;
    for (const Part& part : parts_) {
        pieces.push_back(part.copied ? std::span<const std::int32_t>(*part.copied) : part.entries);
        length += pieces.back().size();
    }
    const std::int32_t head[2] = {reportId_, static_cast<std::int32_t>(length)};
    pieces.front() = head;
    return AppendWords(file_, pieces);
}

std::optional<std::vector<std::int32_t>> ReadRefBlockWords(const std::filesystem::path& file,
                                                           std::int32_t reportId) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(file, ec);
    std::ifstream in(file, std::ios::binary);
    if (ec || !in) return std::nullopt;
    // Unbuffered: only the block heads and the one block are read, not the whole file.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    const std::size_t total = static_cast<std::size_t>(size / 4);
    // Later runs append their blocks: the newest block of the report holds its current rows.
    std::optional<std::size_t> newest;
    std::size_t newestLength = 0;
    std::vector<std::int32_t> head;
    for (std::size_t pos = 0; pos + 2 <= total;) {
        if (!ReadWordsAt(in, pos, 2, head)) return std::nullopt;
        const std::int64_t len = head[1];
        if (len < 0 || pos + 2 + static_cast<std::size_t>(len) > total) break;
        if (head[0] == reportId) {
            newest = pos + 2;
            newestLength = static_cast<std::size_t>(len);
        }
        pos += 2 + static_cast<std::size_t>(len);
    }
    if (!newest) return std::nullopt;
    std::vector<std::int32_t> words;
    if (!ReadWordsAt(in, *newest, newestLength, words)) return std::nullopt;
    return words;
}

std::optional<RefRows> ReadRefBlock(const std::filesystem::path& file, std::int32_t reportId) {
    auto words = ReadRefBlockWords(file, reportId);
    if (!words) return std::nullopt;
    return RowsOf(*words);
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
    const std::span<const std::int32_t> piece[] = {whole};
    return whole.empty() || AppendWords(to, piece);
}

} // namespace quarn
