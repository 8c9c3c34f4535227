#include "store/FieldDescriptor.h"

#include "platform/Bytes.h"

namespace quarn {

FieldDescriptor::FieldDescriptor(std::uint8_t typeCode, std::int32_t w, std::string_view fieldName)
    : type(typeCode), width(w) {
    const size_t n = fieldName.size() < kNameSize - 1 ? fieldName.size() : kNameSize - 1;
    std::memcpy(name, fieldName.data(), n);
}

std::int32_t FieldDescriptor::StoredWidth() const { return FieldWidth(type, width); }

void FieldDescriptor::Write(unsigned char* out) const {
    out[0] = type;
    out[1] = out[2] = out[3] = 0;
    le::PutI32(out + 4, width);
    std::memcpy(out + 8, name, kNameSize);
}

FieldDescriptor FieldDescriptor::Read(const unsigned char* in) {
    FieldDescriptor d;
    d.type = in[0];
    d.width = le::GetI32(in + 4);
    std::memcpy(d.name, in + 8, kNameSize);
    d.name[kNameSize - 1] = '\0';
    return d;
}

bool IsTextFieldType(std::uint8_t type) { return type == 2 || type == 9 || type > 10; }

std::int32_t FieldWidth(std::uint8_t type, std::int32_t descriptorWidth) {
    if (IsTextFieldType(type)) return descriptorWidth;
    switch (type) {
    case 3:
    case 4:
    case 5:
        return 4;
    case 6:
        return 8;
    case 7:
    case 8:
        return 1;
    case 10:
        return 2;
    default:
        return 4;
    }
}

FieldDescriptor PrimaryKeyField() { return FieldDescriptor(FT_NUMERIC, 4, "PRIMARY_KEY"); }

} // namespace quarn
