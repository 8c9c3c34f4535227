// Type 9: the visitor's address lies in a country, a group of countries or a zone; and the
// source of zone kinds and managers that builds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "config/CountryGroups.h"
#include "goals/Action.h"

namespace quarn {

class ZoneManager;

// Zone kinds as the document's name look-up gives them.
inline constexpr std::uint16_t kZoneKindCountry = 0;
inline constexpr std::uint16_t kZoneKindGroup = 2;
inline constexpr std::uint16_t kZoneKindPredefined = 4;
inline constexpr std::uint16_t kZoneKindUnknown = 65535;

// What a zone goal needs of the document: the kind of a zone name, the manager that answers
// for a kind, and the groups of countries. Implemented by the document.
class GoalZoneSource {
  public:
    virtual ~GoalZoneSource() = default;
    // The kind of a zone name; kZoneKindUnknown for a name no manager knows.
    virtual std::uint16_t GetZoneNameKind(std::string_view name) const = 0;
    // The country manager for kinds 0 and 2, the predefined-zone manager for 4, the custom-zone
    // manager otherwise; null when the document has none.
    virtual const ZoneManager* ZoneManagerOfKind(std::uint16_t kind) const = 0;
    // The groups of countries (may be null).
    virtual const CountryGroupMap* CountryGroups() const = 0;
};

class ActionComeFromZone : public ActionWithClone<ActionComeFromZone> {
  public:
    // manager and groups are not owned and must outlive the goal and its clones; either may be
    // null (the goal is then never reached, or a group has no countries).
    ActionComeFromZone(std::string zoneName, std::uint16_t kind, std::int32_t id, const ZoneManager* manager,
                       const CountryGroupMap* groups);
    // With text, text is the client address; without, the current record's address is read.
    void Evaluate(const char* text = nullptr) override;
    std::uint16_t Kind() const { return Zone().kind; }
    // Whether an address lies in the target zone.
    bool AddressInZone(std::string_view address, bool ipv6) const;

    struct ZoneSettings {
        std::uint16_t kind;
        const ZoneManager* manager;
        const CountryGroupMap* groups;
    };

  protected:
    void ResetCounts() override;

  private:
    const ZoneSettings& Zone() const;

    bool lastVerdict_ = false;
    bool addressSeen_ = false;
    std::string lastAddress_; // a session keeps its address: the verdict is cached
};

// The goal for a zone name as the loader builds it: kind and manager from the source.
std::unique_ptr<ActionComeFromZone> MakeComeFromZone(std::string zoneName, std::int32_t id,
                                                     const GoalZoneSource& zones);

} // namespace quarn
