// Little-endian reads and writes of on-disk numbers: the only place that knows the byte order
// of the system's files. Buffers are never cast to structs.
#pragma once

#include <cstdint>
#include <cstring>

namespace quarn::le {

inline std::uint16_t GetU16(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t GetU32(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
inline std::uint64_t GetU64(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return static_cast<std::uint64_t>(GetU32(b)) | (static_cast<std::uint64_t>(GetU32(b + 4)) << 32);
}
inline std::int16_t GetI16(const void* p) { return static_cast<std::int16_t>(GetU16(p)); }
inline std::int32_t GetI32(const void* p) { return static_cast<std::int32_t>(GetU32(p)); }
inline std::int64_t GetI64(const void* p) { return static_cast<std::int64_t>(GetU64(p)); }
inline double GetF64(const void* p) {
    const std::uint64_t u = GetU64(p);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
inline float GetF32(const void* p) {
    const std::uint32_t u = GetU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

inline void PutU16(void* p, std::uint16_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(void* p, std::uint32_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}
inline void PutU64(void* p, std::uint64_t v) {
    auto* b = static_cast<unsigned char*>(p);
    PutU32(b, static_cast<std::uint32_t>(v));
    PutU32(b + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void PutI16(void* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }
inline void PutI32(void* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
inline void PutI64(void* p, std::int64_t v) { PutU64(p, static_cast<std::uint64_t>(v)); }
inline void PutF64(void* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    PutU64(p, u);
}
inline void PutF32(void* p, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    PutU32(p, u);
}

} // namespace quarn::le
