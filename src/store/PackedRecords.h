// Fixed-size records kept with their long runs of zero bytes squeezed out. A report of many rows
// whose wide text cells are mostly empty holds a small part of its bytes this way until it is
// written; each record comes back byte for byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarn {

class PackedRecords {
  public:
    explicit PackedRecords(int recordSize = 0) : recordSize_(recordSize < 0 ? 0 : recordSize) {}

    // Appends a record of RecordSize() bytes.
    void Add(const unsigned char* record);
    // Appends the records of other (of the same record size) after these, in their order.
    void Append(PackedRecords&& other);
    // Writes record i (RecordSize() bytes) to out.
    void Unpack(std::size_t i, unsigned char* out) const;
    std::vector<unsigned char> Record(std::size_t i) const;

    int RecordSize() const { return recordSize_; }
    std::size_t Size() const { return starts_.size(); }
    bool Empty() const { return starts_.empty(); }
    // The bytes the packed records take, without the per-record starts.
    std::size_t PackedBytes() const { return packedBytes_; }

  private:
    // Where a record's bytes start: its chunk and the offset in it.
    struct Start {
        std::uint32_t chunk, offset;
    };

    int recordSize_;
    // The bytes in chunks that never move: growing one buffer by doubling would hold the old and
    // the new copy at once and leave up to half of it unused.
    std::vector<std::vector<unsigned char>> chunks_;
    std::vector<Start> starts_;
    std::vector<unsigned char> scratch_;
    std::size_t packedBytes_ = 0;
};

// Values appended one after the other into pieces that never move, for lists that are built
// once, wait, and are then read in order: a vector grown by doubling would hold its old and new
// copy at once and leave up to half of its room unused. The pieces grow from small to 256 KB,
// so that a short list stays small. A value, once added, keeps its place (Back() stays valid).
template <typename T> class ChunkedList {
  public:
    void PushBack(const T& value) {
        if (pieces_.empty() || pieces_.back().size() == pieces_.back().capacity()) {
            const std::size_t last = pieces_.empty() ? 0 : pieces_.back().capacity();
            pieces_.emplace_back().reserve(std::clamp(2 * last, kFirst, kLargest));
        }
        pieces_.back().push_back(value);
        ++size_;
    }
    T& Back() { return pieces_.back().back(); }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // The values in order, one piece after the other.
    template <typename F> void ForEachPiece(F f) const {
        for (const std::vector<T>& piece : pieces_)
            f(std::span<const T>(piece));
    }

  private:
    static constexpr std::size_t kLargest = std::max<std::size_t>(1, (256u << 10) / sizeof(T));
    static constexpr std::size_t kFirst =
        std::min<std::size_t>(kLargest, std::max<std::size_t>(1, 1024 / sizeof(T)));
    std::vector<std::vector<T>> pieces_;
    std::size_t size_ = 0;
};

} // namespace quarn
