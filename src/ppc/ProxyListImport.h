// The import of anonymous-proxy addresses from a text file into the data folder's
// "default/proxies.lst": per line one address, or two that bound a range, merged with the
// entries already there and written back sorted, once each.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quarn {

inline constexpr const char* kProxyImportDoneText =
    "The new Anonymous Proxies definitions were imported succesfully";
inline constexpr const char* kInvalidProxyAddressText = " is not a valid IP address";
inline constexpr const char* kProxyRangeTooLargeText = " holds more than 65536 addresses: it is not imported";
// A range line may add at most this many addresses.
inline constexpr std::size_t kMaxProxyRange = 65536;

struct ProxyImportResult {
    enum class Outcome { Written, NothingAdded, Refused, WriteFailed };
    Outcome outcome = Outcome::NothingAdded;
    std::size_t added = 0; // entries the file gave (before merging)
    std::string message;   // to show; empty for nothing
};

// Merges the lines of importBytes into listFile. An invalid address or an over-large range
// refuses the whole file; nothing is written then, nor when the file adds nothing. Lines of
// the list ending in "*" are kept as written.
ProxyImportResult ImportProxyAddresses(const std::filesystem::path& listFile, std::string_view importBytes);

} // namespace quarn
