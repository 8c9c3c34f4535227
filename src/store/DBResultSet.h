// The records a store operation hands to its caller (or takes from it), with their field
// layout, a cursor and field access by field number. Owned by the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/FieldDescriptor.h"

namespace quarn {

class DBResultSet {
  public:
    // Above this many records (and below kContiguousMax) a select fills one buffer.
    static constexpr std::size_t kContiguousMin = 100000;
    static constexpr std::size_t kContiguousMax = 5000000;

    explicit DBResultSet(const FieldList& fields);
    explicit DBResultSet(int recordSize); // no field layout
    DBResultSet(const DBResultSet&) = delete;
    DBResultSet& operator=(const DBResultSet&) = delete;
    DBResultSet(DBResultSet&&) noexcept;
    DBResultSet& operator=(DBResultSet&&) noexcept;
    ~DBResultSet();

    // Switches to one buffer sized for n records; ignored with a record size of 0.
    // Records already held are dropped.
    void setContiguous(std::size_t n);
    bool isContiguous() const { return contiguous_; }

    // A record as stored: the flag byte, then recordSize bytes of field values.
    void append(const void* recordWithFlag);
    // The same without the flag byte.
    void appendValues(const void* values);
    // count records whose values lie every `stride` bytes from first (records as on a data
    // page, flag bytes between them). In contiguous storage with stride = record size + 1 the
    // whole run is one copy.
    void appendValuesRun(const unsigned char* first, std::size_t count, std::size_t stride);

    std::size_t getCount() const;
    bool moveFirst();
    bool moveNext();
    unsigned char* getCurrentRecord();
    const unsigned char* getCurrentRecord() const;
    // Record k (0-based) without moving the cursor; nullptr when out of range.
    unsigned char* getRecord(std::size_t k);
    const unsigned char* getRecord(std::size_t k) const;

    bool getField(void* out, int n) const;
    bool setField(const void* in, int n);
    bool getFieldOffset(int& offset, int n) const;
    int getFieldType(int n) const;
    int getFieldWidth(int n) const; // -1 when out of range
    int getNbFields() const { return static_cast<int>(types_.size()); }
    int getRecordSize() const { return recordSize_; }
    const FieldList& getFields() const { return fields_; }

    // Typed access to the current record. Text is read up to its first NUL or its full width.
    std::int32_t getLong(int n) const;
    std::int16_t getShort(int n) const;
    // A whole number of either width (a 2-byte field as its signed value); 0 for other fields.
    std::int32_t getInteger(int n) const;
    double getDouble(int n) const;
    std::string getText(int n) const;
    bool setLong(int n, std::int32_t v);
    bool setShort(int n, std::int16_t v);
    bool setDouble(int n, double v);
    // Copies at most the field's width and pads the rest with NULs.
    bool setText(int n, std::string_view v);

    void clearRecords();
    // Drops the records but keeps a contiguous buffer for the next ones.
    void emptyKeepingRoom();

  private:
    void reserveContiguous(std::size_t more);
    int fieldWidthAt(int n) const { return n == 0 ? 4 : widths_[static_cast<std::size_t>(n)]; }
    std::size_t slot() const { return static_cast<std::size_t>(recordSize_) + 1; }

    FieldList fields_;
    std::vector<int> widths_;
    std::vector<int> types_;
    std::vector<int> offsets_;
    int recordSize_ = 0;

    std::vector<std::unique_ptr<unsigned char[]>> list_;
    std::size_t listCursor_ = 0;

    struct FreeBuffer {
        void operator()(unsigned char* p) const;
    };
    using Buffer = std::unique_ptr<unsigned char[], FreeBuffer>;
    static Buffer AllocateBuffer(std::size_t bytes);

    bool contiguous_ = false;
    Buffer buffer_;
    std::size_t capacity_ = 0; // records the buffer holds
    std::size_t count_ = 0;    // records in the buffer
    std::uint64_t offset_ = 0; // cursor, in bytes
};

} // namespace quarn
