// Numbers texts 0, 1, 2, ... in the order they are first met, so that the referrer analysis
// counts by number during the scan and meets each text's characters once.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace quarn {

class TextIds {
  public:
    TextIds() = default;
    TextIds(const TextIds&) = delete;
    TextIds& operator=(const TextIds&) = delete;

    // The text's number; an unknown text gets the next one. A known text costs one probe of an
    // open-addressing table and no allocation.
    std::int32_t Id(std::string_view text) {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        if (!slots_.empty()) {
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
                const Slot& s = slots_[at];
                if (s.id < 0) break;
                if (s.hash == hash) {
                    const std::string_view known = texts_[static_cast<std::size_t>(s.id)];
                    if (known.size() == text.size() &&
                        (text.empty() || std::memcmp(known.data(), text.data(), text.size()) == 0))
                        return s.id;
                }
            }
        }
        return Add(text, hash);
    }
    std::string_view Text(std::int32_t id) const { return texts_[static_cast<std::size_t>(id)]; }
    std::size_t Size() const { return texts_.size(); }
    void Clear() {
        slots_.clear();
        texts_.clear();
        chunks_.clear();
        free_ = nullptr;
        freeSize_ = 0;
    }

  private:
    struct Slot {
        std::size_t hash = 0;
        std::int32_t id = -1; // -1: free
    };
    static constexpr std::size_t kChunk = 64 * 1024;

    std::int32_t Add(std::string_view text, std::size_t hash) {
        if ((texts_.size() + 1) * 4 > slots_.size() * 3) Grow();
        const auto id = static_cast<std::int32_t>(texts_.size());
        texts_.push_back(Keep(text));
        Place(hash, id);
        return id;
    }
    void Place(std::size_t hash, std::int32_t id) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].id >= 0)
            at = (at + 1) & mask;
        slots_[at] = {hash, id};
    }
    void Grow() {
        std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.id >= 0) Place(s.hash, s.id);
    }
    std::string_view Keep(std::string_view text) {
        if (text.empty()) return {};
        if (text.size() > kChunk / 4) {
            chunks_.emplace_back(new char[text.size()]);
            std::memcpy(chunks_.back().get(), text.data(), text.size());
            return {chunks_.back().get(), text.size()};
        }
        if (freeSize_ < text.size()) {
            chunks_.emplace_back(new char[kChunk]);
            free_ = chunks_.back().get();
            freeSize_ = kChunk;
        }
        std::memcpy(free_, text.data(), text.size());
        const std::string_view kept(free_, text.size());
        free_ += text.size();
        freeSize_ -= text.size();
        return kept;
    }

    std::vector<Slot> slots_; // a power of two in size, at most 3/4 full
    std::vector<std::string_view> texts_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* free_ = nullptr;
    std::size_t freeSize_ = 0;
};

} // namespace quarn
