// The reference data the click-abuse engine checks paid visitors against: shared dial-up
// address ranges, online translation services and the anonymous-proxy lists of the data
// folder's "default" folder, with the periodic offer to update the proxy list.
//
// Quarn ships no translator ranges and no dial-up domain: both come from configuration (empty
// in a new data folder), so these classes only hold what they are given.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class WebServiceLink;

// Address ranges shared by the customers of a dial-up provider: every visitor of such a range
// looks like one address, so duplicate clicks from it prove nothing.
class SharedDialupRanges {
public:
    // Each text is one address, or two addresses separated by blanks; only their first three
    // parts count. Two addresses bound the third part; one address (or parts missing) covers
    // the whole block of its first two parts.
    void Load(const std::vector<std::string>& rangeTexts);
    // The provider's domain: a host name (not starting with a digit) that ends in it is
    // shared. Empty: no host name is.
    void SetProviderDomain(std::string domain) { domain_ = std::move(domain); }
    // True for an address (or reverse-resolved host name) of a shared range; IPv6 never is.
    bool Contains(std::string_view addressOrHost) const;

private:
    std::multimap<std::string, std::string> octets_;                     // part 1 -> part 2
    std::map<std::string, std::pair<std::int32_t, std::int32_t>> third_; // "p1.p2" -> bounds
    std::string domain_;
};

struct TranslatorRange {
    std::string label;
    std::string first, second;            // parts 1 and 2, compared as texts
    std::int32_t low3 = 0, high3 = 255;   // part 3 bounds
    std::int32_t low4 = 0, high4 = 255;   // part 4 bounds
};

// Addresses of online translation services: their fetches of a landing page are not a person.
class TranslatorRanges {
public:
    void Load(const std::vector<TranslatorRange>& rows);
    // True, with the service's label, when the IPv4 address lies in a range; label is cleared
    // first.
    bool Find(std::string_view address, std::string& label) const;

private:
    std::multimap<std::string, TranslatorRange> ranges_;
};

// Known anonymous proxies: address text -> type (0 transparent, 1 high anonymous, 2 anonymous,
// 9 Tor exit node, anything else unknown; 3 for entries without a type).
using ProxyAddresses = std::map<std::string, std::int16_t>;

inline constexpr const char* kProxyListFileName = "proxies.lst";
inline constexpr const char* kNewProxyListFileName = "new_proxies.lst";
inline constexpr const char* kCustomProxyFileName = "cust_proxies.bin";
inline constexpr const char* kProxyQueryIdFileName = "proxies_query_id.txt";
inline constexpr std::int16_t kUnknownProxyType = 3;
// Seconds after which the list's last update makes a new one due.
inline constexpr std::int32_t kProxyUpdatePeriod = 172800;

// Adds one "proxies.lst" line: an address as it is (type 3), or a range "a.b.c*" / "a.b.c.*"
// standing for a.b.c.0 to a.b.c.255; an IPv6 range and an empty line add nothing. Existing
// keys keep their type.
void AddProxyListLine(std::string_view line, ProxyAddresses& out);
// Parses one "new_proxies.lst" entry line, "address [blanks type]"; false for a line whose
// address is not an IPv4 text or whose type is not a number.
bool ParseProxyTypeLine(std::string_view line, std::string& address, std::int16_t& type);
// The addresses of "cust_proxies.bin" with their types, in file order; counts larger than the
// file are clamped to the addresses it holds, a file shorter than its head gives none.
std::vector<std::pair<std::string, std::int16_t>> DecodeCustomProxies(std::string_view bytes);

// Loads the three proxy files of folder. Without "new_proxies.lst" it is rebuilt from
// "cust_proxies.bin" with the next update time now + 60 days. now: local calendar seconds with
// the seconds set to 0. Every file is optional; a damaged line is passed over.
void LoadProxyLists(const std::filesystem::path& folder, std::int32_t now, ProxyAddresses& out);

// What the update offer is given: the service's site name (empty: the service is not set up
// and no update is offered), the link that downloads, and a status line.
struct ProxyUpdateContext {
    std::string siteName;
    WebServiceLink* link = nullptr;
    std::function<void(const std::string&)> status;
};

// Largest list accepted from the service, in bytes.
inline constexpr std::size_t kMaxProxyListBytes = 64u << 20;
// The lines of a received list that are "address blanks type" entries, each with its "\n".
std::string KeepProxyEntryLines(std::string_view received);

enum class ProxyUpdateOutcome { NotDue, Declined, Updated, NoNewerList, Failed };
// When the list's last update (first line of "new_proxies.lst"; an empty or unreadable line
// counts as never) is more than kProxyUpdatePeriod before now, asks whether to download a newer
// list and rewrites the file through a whole-file replacement. Questions and messages go
// through the message sink.
ProxyUpdateOutcome OfferProxyListUpdate(const std::filesystem::path& folder, std::int32_t now,
                                        const ProxyUpdateContext& context);

// The current local time with the seconds set to 0, in calendar seconds.
std::int32_t CurrentCalendarMinute();

} // namespace quarn
