// The sorted index file of one table (in the ".index" folder beside the store file): a 176-byte
// header with up to five descriptors, then the (key, record offset) slots of each index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/StoreFile.h"

namespace quarn {

enum class IndexKeyKind { Unsigned32, Double, Text };

struct IndexDescriptor {
    std::int16_t field = 0;
    std::uint8_t type = 0;
    std::int16_t keyWidth = 0;
    bool duplicates = false;
    std::int32_t count = 0; // entries n
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t insertCounter = 0;
    bool usable = false; // its slots lie inside the file

    static constexpr std::size_t kDiskSize = 24;
    void Write(unsigned char* out) const;
    static IndexDescriptor Read(const unsigned char* in);
    int slotSize() const { return keyWidth + 4; }
};

// The kind of key an index of this field type has; false for types that are not indexed.
bool IndexKeyKindOf(std::uint8_t type, IndexKeyKind& kind);
// <0, 0, >0 as a sorts before, with or after b (keys of `width` bytes as stored).
int CompareIndexKeys(IndexKeyKind kind, const unsigned char* a, const unsigned char* b, int width);
// The search key in stored form from a caller's pointer: a 32-bit number, a double or a
// NUL-terminated text (at most width bytes read).
std::vector<unsigned char> MakeSearchKey(IndexKeyKind kind, const void* key, int width);

class IndexFile {
  public:
    static constexpr std::int32_t kHeaderSize = 176;
    static constexpr int kMaxDescriptors = 5;
    static constexpr std::size_t kTableNameSize = 50;

    // Slots written for n entries: 1 for one, 16,385 for none, else the next power of two + 1.
    static std::int64_t SlotCount(std::int64_t n);

    // Reads a whole index file; nullptr when it cannot be read (missing tells a missing file
    // apart) or its header is damaged.
    static std::shared_ptr<IndexFile> Load(const std::filesystem::path& p, bool& missing);
    // Writes an index file holding one index: the count slots laid out at slots (key, then
    // record offset), in slot order.
    static bool WriteSlots(const std::filesystem::path& p, const std::string& table, const IndexDescriptor& d,
                           const unsigned char* slots, std::int64_t count);

    int descriptorsInUse() const { return inUse_; }
    // The descriptor of a field among the five slots; nullptr when none names it.
    const IndexDescriptor* find(int field) const;
    bool namesInUse(int field) const;
    const unsigned char* key(const IndexDescriptor& d, std::int32_t i) const;
    std::int32_t recordOffset(const IndexDescriptor& d, std::int32_t i) const;
    // True while the file on disk is still the one loaded (asked through the handle kept open,
    // so no path is looked up): not rewritten, not deleted or replaced.
    bool unchanged() const;
    // First entry whose key is not below key.
    std::int32_t lowerBound(const IndexDescriptor& d, IndexKeyKind kind, const unsigned char* key) const;

  private:
    std::vector<unsigned char> bytes_;
    IndexDescriptor desc_[kMaxDescriptors];
    int inUse_ = 0;
    StoreFile file_;
    std::int64_t loadedLength_ = 0;
    std::int64_t loadedWrittenNs_ = 0;
};

} // namespace quarn
