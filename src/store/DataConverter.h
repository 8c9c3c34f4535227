// Stateless value-to-text conversion by source type.
#pragma once

#include <cstdint>
#include <string>

namespace quarn {

class DataConverter {
  public:
    virtual ~DataConverter() = default;
    virtual std::string Convert(const std::string& text) const { return text; }
    virtual std::string Convert(float v) const;         // "%f"
    virtual std::string Convert(double v) const;        // "%f"
    virtual std::string Convert(std::uint32_t v) const; // "%u"
    virtual std::string Convert(int v) const;           // "%i"
    virtual std::string Convert(long v) const;          // "%ld"
    virtual std::string ConvertLong(long v) const { return Convert(v); }
};

} // namespace quarn
