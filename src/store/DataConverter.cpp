#include "store/DataConverter.h"

#include <cstdio>

namespace quarn {

std::string DataConverter::Convert(float v) const { return Convert(static_cast<double>(v)); }

std::string DataConverter::Convert(double v) const {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

std::string DataConverter::Convert(std::uint32_t v) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u", v);
    return buf;
}

std::string DataConverter::Convert(int v) const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%i", v);
    return buf;
}

std::string DataConverter::Convert(long v) const {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld", v);
    return buf;
}

} // namespace quarn
