// Where the web look-ups go, as conf.mdb keeps it in its [WebServices] table (one row per
// address: "service", the maker's web service; "searchEngines", the prefix of the engines'
// result pages). No address ships: a file without the table has neither.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarn {

class SettingsDatabase;

struct WebServiceAddresses {
    std::string service;      // empty: there is no web service
    std::string enginePrefix; // empty: the built-in prefix
};

inline constexpr std::size_t kWebServiceAddressMax = 255;

// An address the look-ups may use: empty, or an http:// or https:// text of at most 255 bytes
// of printable ASCII without blanks.
bool IsWebServiceAddress(std::string_view text);

// The stored addresses; a missing table, a failed read or a value that is no such address
// leaves that field empty.
WebServiceAddresses LoadWebServiceAddresses(SettingsDatabase& db);
// Replaces the stored addresses (the table is made when missing) in one transaction. False,
// with nothing changed, when the file cannot be updated, a value is no such address or a
// statement fails (its box shown).
bool SaveWebServiceAddresses(SettingsDatabase& db, const WebServiceAddresses& addresses);

} // namespace quarn
