// The text part of one place of an open-addressing table by text, 28 bytes: the text's hash
// and length, and a text of up to kInline bytes held whole, so that a probe compares it without
// reading the kept copy, which is a second cache miss. A longer text keeps its first kHead bytes
// there, then the address of its kept copy, so a mismatch in those bytes reads no copy either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quarn {

struct InlineTextSlot {
    static constexpr std::size_t kInline = 20;
    static constexpr std::size_t kHead = kInline - sizeof(const char*);

    std::uint32_t hash = 0;
    std::uint32_t size = 0;
    char bytes[kInline] = {};

    const char* Far() const {
        const char* data;
        std::memcpy(&data, bytes + kHead, sizeof data);
        return data;
    }
    bool Holds(std::string_view text, std::uint32_t h) const {
        if (hash != h || size != text.size()) return false;
        if (text.size() <= kInline) return std::memcmp(bytes, text.data(), text.size()) == 0;
        return std::memcmp(bytes, text.data(), kHead) == 0 &&
               std::memcmp(Far() + kHead, text.data() + kHead, text.size() - kHead) == 0;
    }
    // kept must outlive the place (a long one is read through its address).
    void SetText(std::string_view kept, std::uint32_t h) {
        hash = h;
        size = static_cast<std::uint32_t>(kept.size());
        if (kept.size() <= kInline) {
            std::memcpy(bytes, kept.data(), kept.size());
        } else {
            std::memcpy(bytes, kept.data(), kHead);
            const char* data = kept.data();
            std::memcpy(bytes + kHead, &data, sizeof data);
        }
    }
};
static_assert(sizeof(InlineTextSlot) == 28);

} // namespace quarn
