// The address classifiers: an address in, a country or zone name out, "UNRESOLVED" when nothing
// matches. CountryManager, CustomZoneManager and PredefZoneManager derive from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "store/TableRegrouper.h"

namespace quarn {

inline constexpr char kUnresolvedZone[] = "UNRESOLVED";

class ZoneManager : public TableRegrouper {
  public:
    ZoneManager() : TableRegrouper(nullptr) {}
    ~ZoneManager() override = default;
    long Classify() override { return 0; }

    // The name of the country or zone of a client address (the log's text; ipv6 set when the
    // reader took it for an IPv6 address); "UNRESOLVED" when none applies. The reference stays
    // valid while the manager lives and its data is not replaced. Safe to call from several
    // threads at once.
    virtual const std::string& FindZone(std::string_view address, bool ipv6, int reserved = 0) const = 0;
    // The same for an IPv4 address number (first byte highest).
    virtual const std::string& FindZoneByNumber(std::uint32_t address) const = 0;
    // The name the report run uses for the same look-up.
    const std::string& Lookup(std::string_view address, bool ipv6, int reserved = 0) const {
        return FindZone(address, ipv6, reserved);
    }

    // Every name the manager can answer, each with its ISO country code where it has one
    // (empty otherwise). CDaoViewDoc::GetZoneNameKind tests membership here.
    const std::map<std::string, std::string, std::less<>>& Names() const { return names_; }
    bool HasName(std::string_view name) const { return names_.find(name) != names_.end(); }
    // The number of entries the manager holds; callers skip a manager holding none.
    virtual std::size_t EntryCount() const = 0;

    static const std::string& Unresolved();

  protected:
    std::map<std::string, std::string, std::less<>> names_;
};

// The IPv4 number of a client address as the zone look-ups read it: the dotted text, or for an
// IPv6 text one that carries an IPv4 address (mapped, Teredo, 6to4, a trailing dotted address).
// False when the address holds none.
bool ZoneAddressNumber(std::string_view address, bool ipv6, std::uint32_t& number);

} // namespace quarn
