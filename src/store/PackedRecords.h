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
    // Writes record i (RecordSize() bytes) to out.
    void Unpack(std::size_t i, unsigned char* out) const;
    std::vector<unsigned char> Record(std::size_t i) const;

    int RecordSize() const { return recordSize_; }
    std::size_t Size() const { return starts_.size(); }
    bool Empty() const { return starts_.empty(); }
    // The bytes the packed records take, without the per-record starts.
    std::size_t PackedBytes() const { return bytes_.size(); }

  private:
    int recordSize_;
    std::vector<unsigned char> bytes_;
    std::vector<std::size_t> starts_;
};

} // namespace quarn
