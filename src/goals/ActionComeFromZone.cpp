#include "goals/ActionComeFromZone.h"

#include <algorithm>

#include "platform/Ansi.h"
#include "scan/input/DataLog.h"
#include "visitors/ZoneManager.h"

namespace quarn {

using ZoneDefinition = ActionDefinitionWith<ActionComeFromZone::ZoneSettings>;

ActionComeFromZone::ActionComeFromZone(std::string zoneName, std::uint16_t kind, std::int32_t id,
                                       const ZoneManager* manager, const CountryGroupMap* groups)
    : ActionWithClone(std::make_unique<ZoneDefinition>(kActionComeFromZone, id, std::move(zoneName),
                                                       ZoneSettings{kind, manager, groups})) {}

const ActionComeFromZone::ZoneSettings& ActionComeFromZone::Zone() const {
    return static_cast<const ZoneDefinition&>(SharedDefinition()).settings;
}

void ActionComeFromZone::ResetCounts() {
    Action::ResetCounts();
    lastAddress_.clear();
    lastVerdict_ = false;
    addressSeen_ = false;
}

bool ActionComeFromZone::AddressInZone(std::string_view address, bool ipv6) const {
    const ZoneSettings& settings = Zone();
    if (settings.manager == nullptr || Target().empty() || address.empty()) return false;
    const std::string& zone = settings.manager->FindZone(address, ipv6);
    if (zone == kUnresolvedZone) return false;
    if (settings.kind != kZoneKindGroup) return zone == Target();
    if (settings.groups == nullptr) return false;
    const auto group = settings.groups->find(Target());
    if (group == settings.groups->end()) return false;
    const std::u16string country = AnsiToUtf16(zone);
    return std::find(group->second.begin(), group->second.end(), country) != group->second.end();
}

void ActionComeFromZone::Evaluate(const char* text) {
    std::string_view address;
    bool ipv6 = false;
    if (text != nullptr) {
        address = text;
        ipv6 = address.find(':') != std::string_view::npos;
    } else if (const LogHit* hit = CurrentHit()) {
        address = hit->clientAddress;
        ipv6 = hit->ipv6 != 0;
    } else {
        return;
    }
    if (!addressSeen_ || address != lastAddress_) {
        lastAddress_.assign(address);
        addressSeen_ = true;
        lastVerdict_ = AddressInZone(address, ipv6);
    }
    if (lastVerdict_) ++matchCount_;
}

std::unique_ptr<ActionComeFromZone> MakeComeFromZone(std::string zoneName, std::int32_t id,
                                                     const GoalZoneSource& zones) {
    const std::uint16_t kind = zones.GetZoneNameKind(zoneName);
    return std::make_unique<ActionComeFromZone>(std::move(zoneName), kind, id, zones.ZoneManagerOfKind(kind),
                                                zones.CountryGroups());
}

} // namespace quarn
