#include "goals/GlobalFilter.h"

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

} // namespace quarn
