#include "goals/GlobalFilter.h"

#include <algorithm>

namespace quarn {

const std::vector<GlobalFilterType>& GlobalFilterTypes() {
    static const std::vector<GlobalFilterType> kTypes = {
        {10, "Requests within a specific directory"},
        {29, "Requests for a specific file/page"},
        {11, "Hours of Day"},
        {6, "Hits that requested specific file extension"},
        {7, "Hits that requested specific file types"},
        {8, "Hits with specific status codes"},
        {9, "Hits with specific request types"},
        {21, "Hits with a specific segment in the requested URL"},
        {5, "Date Range"},
        {0, "Visitors who requested specific file types"},
        {1, "Visitors with specific entry pages"},
        {2, "Visitors from specific IP Addresses"},
        {3, "Visitors coming from specific countries/regions"},
        {4, "Visitors with specific referering URLs"},
        {12, "Browsers"},
        {13, "Returning visitors"},
        {14, "Spiders"},
        {15, "Visitors with at least 1 hit in a specific directory"},
        {16, "Visitors who request a specific file"},
        {17, "Visitors with a specific authentication ID"},
        {18, "Visitors who DO NOT request a specific file"},
        {19, "Visitors without any hit in a specific directory"},
        {20, "Visitors with a specific segment in one of the requested URL"},
        {22, "Visitors who do not ask any page or file"},
        {23, "Visitors whose browser accept your cookies"},
        {24, "Visitors who reject cookies"},
        {25, "Visitors who performed a paid (non organic) click"},
        {26, "Visitors who did not perform a paid (ppc) click"},
        {27, "Visitors who give an authentication"},
        {28, "Visitors who DO NOT give an authentication"},
        {30, "Visitors with a specific OS"},
        {31, "Anormal visitors"},
    };
    return kTypes;
}

std::string_view GlobalFilterTypeName(std::int16_t type) {
    for (const auto& t : GlobalFilterTypes())
        if (t.type == type) return t.name;
    return {};
}

bool HasFilterText(std::string_view text) { return !text.empty() && text != "NULL"; }

namespace {

// The address number of a dotted text; the first wildcard group, the groups after it and
// missing groups count wildcardValue. wildcardAt: the first wildcard group, 4 when none.
std::uint32_t AddressNumber(std::string_view text, std::uint32_t wildcardValue, int& wildcardAt) {
    std::uint32_t value = 0;
    wildcardAt = 4;
    bool more = true;
    for (int n = 0; n < 4; ++n) {
        std::uint32_t group = wildcardValue;
        if (wildcardAt == 4 && more) {
            const size_t dot = text.find('.');
            const std::string_view part = text.substr(0, dot);
            more = dot != std::string_view::npos;
            text = more ? text.substr(dot + 1) : std::string_view();
            if (part.find('*') != std::string_view::npos) {
                wildcardAt = n;
            } else {
                group = 0;
                for (char c : part)
                    if (c >= '0' && c <= '9')
                        group =
                            std::min<std::uint32_t>(group * 10 + static_cast<std::uint32_t>(c - '0'), 255);
            }
        }
        value |= group << (8 * (3 - n));
    }
    return value;
}

} // namespace

void ComputeAddressFilterNumbers(GlobalFilter& filter) {
    if (filter.type != kFilterAddresses || !HasFilterText(filter.target_str1)) return;
    int wildcardAt = 4;
    if (HasFilterText(filter.target_str2)) {
        filter.target_long1 = static_cast<std::int32_t>(AddressNumber(filter.target_str1, 0, wildcardAt));
        filter.target_long2 = static_cast<std::int32_t>(AddressNumber(filter.target_str2, 255, wildcardAt));
        return;
    }
    const std::uint32_t first = AddressNumber(filter.target_str1, 0, wildcardAt);
    filter.target_long1 = static_cast<std::int32_t>(first);
    if (wildcardAt >= 1 && wildcardAt <= 3)
        filter.target_long2 = static_cast<std::int32_t>(first + ((1u << (8 * (4 - wildcardAt))) - 1));
}

} // namespace quarn
