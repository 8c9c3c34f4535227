#include "store/PackedRecords.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace quarn {

namespace {

// Zero runs shorter than this stay in the literal bytes: each run costs two lengths.
constexpr std::size_t kShortestRun = 8;
// Chunks grow from small to 1 MB, so that the few rows of a small report take little room.
constexpr std::size_t kFirstChunkBytes = 4 << 10;
constexpr std::size_t kChunkBytes = 1 << 20;

void PutLength(std::vector<unsigned char>& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<unsigned char>(n));
}

std::size_t GetLength(const unsigned char*& p) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        n |= static_cast<std::size_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return n;
    }
}

// Eight bytes at p as one number whose lowest byte is p[0].
std::uint64_t Word(const unsigned char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

std::size_t ZerosFrom(const unsigned char* r, std::size_t at, std::size_t size) {
    std::size_t end = at;
    for (; end + 8 <= size; end += 8)
        if (const std::uint64_t w = Word(r + end); w != 0)
            return end + static_cast<std::size_t>(std::countr_zero(w) / 8) - at;
    while (end < size && r[end] == 0)
        ++end;
    return end - at;
}

// The first zero byte from at on, or size.
std::size_t NextZero(const unsigned char* r, std::size_t at, std::size_t size) {
    constexpr std::uint64_t kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t w = Word(r + at);
        // The lowest bit this leaves marks the first zero byte (higher ones may be wrong).
        if (const std::uint64_t zero = (w - kLow) & ~w & kHigh; zero != 0)
            return at + static_cast<std::size_t>(std::countr_zero(zero) / 8);
    }
    while (at < size && r[at] != 0)
        ++at;
    return at;
}

} // namespace

// A record is a list of (zero-run length, literal length, literal bytes) up to its size.
void PackedRecords::Add(const unsigned char* record) {
    std::vector<unsigned char>& bytes = scratch_;
    bytes.clear();
    const auto size = static_cast<std::size_t>(recordSize_);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t zeros = ZerosFrom(record, at, size);
        at += zeros;
        std::size_t end = at;
        while (end < size) {
            end = NextZero(record, end, size);
            if (end == size) break;
            const std::size_t run = ZerosFrom(record, end, size);
            if (run >= kShortestRun || end + run == size) break;
            end += run;
        }
        PutLength(bytes, zeros);
        PutLength(bytes, end - at);
        bytes.insert(bytes.end(), record + at, record + end);
        at = end;
    }
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < bytes.size()) {
        const std::size_t last = chunks_.empty() ? 0 : chunks_.back().capacity();
        chunks_.emplace_back().reserve(
            std::max(std::clamp(2 * last, kFirstChunkBytes, kChunkBytes), bytes.size()));
    }
    std::vector<unsigned char>& chunk = chunks_.back();
    starts_.push_back(
        {static_cast<std::uint32_t>(chunks_.size() - 1), static_cast<std::uint32_t>(chunk.size())});
    chunk.insert(chunk.end(), bytes.begin(), bytes.end());
    packedBytes_ += bytes.size();
}

void PackedRecords::Append(PackedRecords&& other) {
    const auto base = static_cast<std::uint32_t>(chunks_.size());
    for (std::vector<unsigned char>& chunk : other.chunks_)
        chunks_.push_back(std::move(chunk));
    starts_.reserve(starts_.size() + other.starts_.size());
    for (const Start& s : other.starts_)
        starts_.push_back({s.chunk + base, s.offset});
    packedBytes_ += other.packedBytes_;
    other = PackedRecords(other.recordSize_);
}

void PackedRecords::Unpack(std::size_t i, unsigned char* out) const {
    const auto size = static_cast<std::size_t>(recordSize_);
    if (size == 0) return;
    std::memset(out, 0, size);
    const unsigned char* p = chunks_[starts_[i].chunk].data() + starts_[i].offset;
    std::size_t at = 0;
    while (at < size) {
        at += GetLength(p);
        const std::size_t literal = GetLength(p);
        std::memcpy(out + at, p, literal);
        p += literal;
        at += literal;
    }
}

std::vector<unsigned char> PackedRecords::Record(std::size_t i) const {
    std::vector<unsigned char> out(static_cast<std::size_t>(recordSize_));
    Unpack(i, out.data());
    return out;
}

} // namespace quarn
