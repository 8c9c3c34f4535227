// Client addresses: text <-> 32-bit number, IPv6 forms that carry an IPv4 address, IPv6 groups,
// and the reader of a project's "ipv6" file of 54-byte records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// With this bit in the flags kept beside an address number, the number is a record number of the
// project's "ipv6" file (from 1).
inline constexpr std::uint32_t kIpv6AddressFlag = 0x200;
inline constexpr std::size_t kIpv6RecordSize = 54;
inline constexpr char kUnresolvedIpv6[] = "UNRESOLVED IPV6";

// The "ipv6" file of one result folder, with a cache of its records checked against the file's
// size (records are only ever appended). Safe to share between threads.
class Ipv6RecordFile {
  public:
    Ipv6RecordFile() = default;
    explicit Ipv6RecordFile(std::filesystem::path resultFolder);
    void SetFolder(std::filesystem::path resultFolder);
    std::filesystem::path FilePath() const;
    // The LookupIpv6Address contract.
    bool Lookup(std::uint32_t recordNumber, std::string& out) const;

  private:
    mutable std::mutex mutex_;
    std::filesystem::path folder_;
    mutable std::uintmax_t cachedSize_ = 0;
    mutable std::filesystem::file_time_type cachedTime_{};
    mutable std::vector<std::string> cache_; // record k at index k - 1
};

// Text to number. ok false for no address (result 0, or the partial value of a dotted text with
// the wrong number of parts). An IPv6 text is copied into ipv6Text and gives 1.
std::uint32_t ParseIpAddress(std::string_view text, bool& ok, std::string& ipv6Text);

// Writes the dotted form into buf (at least 16 bytes) without a terminating zero; returns the length.
std::size_t FormatIpv4(char* buf, std::uint32_t number);
// "%ld.%ld.%ld.%ld" of the number, or with kIpv6AddressFlag in flags that record of the file
// (null file: no document, "UNRESOLVED IPV6").
void FormatIpAddress(std::string& out, std::uint32_t number, std::uint32_t flags, const Ipv6RecordFile* file);
// True with the record's text; false with "UNRESOLVED IPV6" without a file or beyond the file's
// records (or for record 0); false with out unchanged when the file cannot be read.
bool LookupIpv6Address(const Ipv6RecordFile* file, std::uint32_t recordNumber, std::string& out);

bool IsIpv6Text(std::string_view text);
std::uint16_t ParseHexNumber(std::string_view text);
void ComplementHexDigits(std::string& text, std::size_t length);
bool ExtractIpv4FromIpv6(std::string_view text, std::string& ipv4Out);
// mode 0: out text written for hexadecimal forms; mode 1 (country look-up): number also set for dotted forms.
bool ParseClientAddress(std::string_view text, std::uint32_t& number, std::string& outText, int mode);
// Eight groups in text order (a trailing dotted IPv4 address as four byte values); always true.
bool ParseIpv6Address(std::string_view text, std::uint16_t (&groups)[8]);

} // namespace quarn
