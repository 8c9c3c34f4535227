#include "visitors/ZoneManager.h"

#include "util/ClientAddress.h"

namespace quarn {

const std::string& ZoneManager::Unresolved() {
    static const std::string text(kUnresolvedZone);
    return text;
}

bool ZoneAddressNumber(std::string_view address, bool ipv6, std::uint32_t& number) {
    if (ipv6 || IsIpv6Text(address)) {
        std::string text;
        std::uint32_t n = 0;
        if (!ParseClientAddress(address, n, text, 1)) {
            return false;
        }
        number = n;
        return true;
    }
    bool ok = false;
    std::string ipv6Text;
    const std::uint32_t n = ParseIpAddress(address, ok, ipv6Text);
    if (!ok) {
        return false;
    }
    number = n;
    return true;
}

} // namespace quarn
