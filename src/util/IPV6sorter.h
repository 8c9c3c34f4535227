// The project's numbering of IPv6 client addresses (from 1, in first-seen order, after the records
// already in its "ipv6" file) and the appending of newly numbered addresses to that file.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quarn {

class IPV6sorter {
  public:
    // Loads the numbering from resultFolder/"ipv6"; with mayAdd false the sorter only looks up.
    IPV6sorter(std::filesystem::path resultFolder, bool mayAdd = true);
    // Flushes (see Flush).
    ~IPV6sorter();
    IPV6sorter(const IPV6sorter&) = delete;
    IPV6sorter& operator=(const IPV6sorter&) = delete;

    // The address's record number, a new address getting the next one (0 when the sorter may not add).
    std::uint32_t GetOrAddNumber(std::string_view text);
    // True with the number; with add false an address not numbered yet gets none (false).
    bool GetNumber(std::string_view text, std::uint32_t& number, bool add);

    // Appends the records numbered since the last flush (zero-filled, text cut to 53 bytes) at
    // their record positions. Call it before closing the stores that hold the numbers, also when
    // a run is cancelled. False when the file cannot be written (the records stay pending).
    bool Flush();

    std::uint32_t RecordCount() const { return static_cast<std::uint32_t>(records_.size()); }

  private:
    // One record as the file holds it: the text, zero-filled to 54 bytes.
    struct Record {
        char bytes[54];
        std::uint8_t length;
        std::string_view Text() const { return {bytes, length}; }
    };
    // Open addressing over record numbers (0: empty slot), at most half full: a new address
    // costs no allocation of its own.
    std::uint32_t* FindSlot(std::string_view text, std::size_t hash);
    void Insert(std::uint32_t number);
    void Grow();

    std::filesystem::path file_;
    bool mayAdd_;
    std::deque<Record> records_; // number k at index k - 1
    std::vector<std::uint32_t> slots_;
    std::uint32_t written_ = 0; // records already in the file
};

} // namespace quarn
