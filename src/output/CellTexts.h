// The texts of the share and average cells of the report rows by their two counts: most rows
// have a handful of sessions, so the same few pairs come back row after row and are formatted
// once.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/Bytes.h"
#include "reports/ReportSessionView.h"

namespace quarn {

class CellTexts {
  public:
    // PutReturningCell's cell of part / whole.
    void PutShare(unsigned char* cell, std::int32_t part, std::int32_t whole) {
        const std::string& text = Text(shares_, part, whole, [](std::int32_t p, std::int32_t w) {
            unsigned char c[11] = {};
            PutReturningCell(c, p, w);
            return std::string(reinterpret_cast<const char*>(c));
        });
        std::memcpy(cell, text.data(), text.size());
        cell[6] = 0;
        le::PutI32(cell + 7, whole);
    }
    // "%.2f" of total / count, the average of a row's pages.
    const std::string& Average(std::int32_t total, std::int32_t count) {
        return Text(averages_, total, count, [](std::int32_t t, std::int32_t n) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", n ? static_cast<double>(t) / n : -1.0);
            return std::string(text);
        });
    }

  private:
    using Cache = std::unordered_map<std::uint64_t, std::string>;
    template <class Format>
    const std::string& Text(Cache& cache, std::int32_t a, std::int32_t b, Format format) {
        const std::uint64_t key =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
        auto it = cache.find(key);
        if (it == cache.end()) it = cache.emplace(key, format(a, b)).first;
        return it->second;
    }
    Cache shares_, averages_;
};

} // namespace quarn
