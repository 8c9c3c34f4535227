// One column of a store table: type code, width and name; 60 bytes on disk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// Type codes of store fields. 2, 9 and codes above 10 are text; 3, 4, 5 32-bit integers;
// 6 double; 7, 8 one byte; 10 16-bit integer.
enum FieldTypeCode : std::uint8_t {
    FT_TEXT = 2,
    FT_INT3 = 3,
    FT_INT4 = 4,
    FT_NUMERIC = 5,
    FT_DOUBLE = 6,
    FT_BYTE7 = 7,
    FT_BYTE8 = 8,
    FT_TEXT9 = 9,
    FT_NUMERIC_SHORT = 10,
};

struct FieldDescriptor {
    static constexpr std::size_t kDiskSize = 60;
    static constexpr std::size_t kNameSize = 52;

    std::uint8_t type = FT_NUMERIC;
    std::int32_t width = 4;
    char name[kNameSize] = {};

    FieldDescriptor() = default;
    // name is cut to 51 bytes so that it always ends with a NUL.
    FieldDescriptor(std::uint8_t typeCode, std::int32_t w, std::string_view fieldName);

    std::string_view Name() const { return {name, ::strnlen(name, kNameSize)}; }
    // The bytes this field takes in a record (see FieldWidth).
    std::int32_t StoredWidth() const;

    void Write(unsigned char* out) const;                 // kDiskSize bytes
    static FieldDescriptor Read(const unsigned char* in); // kDiskSize bytes
};

// Width of a field in a record, by type code: texts take the descriptor's width.
std::int32_t FieldWidth(std::uint8_t type, std::int32_t descriptorWidth);
bool IsTextFieldType(std::uint8_t type);

using FieldList = std::vector<FieldDescriptor>;

// The first field of every table but FREE_CHUNKS.
FieldDescriptor PrimaryKeyField();

} // namespace quarn
