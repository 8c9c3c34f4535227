#include "goals/ActionComeFromZone.h"

#include <algorithm>

#include "platform/Ansi.h"
#include "scan/input/DataLog.h"
#include "visitors/ZoneManager.h"

namespace quarn {

ActionComeFromZone::ActionComeFromZone(std::string zoneName, std::uint16_t kind, std::int32_t id,
                                       const ZoneManager* manager, const CountryGroupMap* groups)
    : ActionWithClone(kActionComeFromZone, id, std::move(zoneName)), kind_(kind), manager_(manager),
      groups_(groups) {}

void ActionComeFromZone::ResetCounts() {
    Action::ResetCounts();
    lastAddress_.clear();
    lastVerdict_ = false;
    addressSeen_ = false;
}

bool ActionComeFromZone::AddressInZone(std::string_view address, bool ipv6) const {
    if (manager_ == nullptr || Target().empty() || address.empty()) return false;
    const std::string& zone = manager_->FindZone(address, ipv6);
    if (zone == kUnresolvedZone) return false;
    if (kind_ != kZoneKindGroup) return zone == Target();
    if (groups_ == nullptr) return false;
    const auto group = groups_->find(Target());
    if (group == groups_->end()) return false;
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

std::unique_ptr<ActionComeFromZone> MakeComeFromZone(std::string zoneName, std::int32_t id, const GoalZoneSource& zones) {
    const std::uint16_t kind = zones.GetZoneNameKind(zoneName);
    return std::make_unique<ActionComeFromZone>(std::move(zoneName), kind, id,
                                                zones.ZoneManagerOfKind(kind), zones.CountryGroups());
}

} // namespace quarn
