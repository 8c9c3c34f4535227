// Fixed-size records kept with their long runs of zero bytes squeezed out. A report of many rows
// whose wide text cells are mostly empty holds a small part of its bytes this way until it is
// written; each record comes back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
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

} // namespace quarn
