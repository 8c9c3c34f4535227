// One global filter of a project (a [GlobalFilters] row) and the filter types the dialogs
// offer, with their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// A project holds at most this many global filters.
inline constexpr std::size_t kMaxGlobalFilters = 25;

struct GlobalFilter {
    bool status = false;     // true: the filter excludes; false: it includes
    std::int16_t type = 0;   // filter type (GlobalFilterTypeName)
    std::string name;        // the value text while edited; empty after a load
    std::string target_str1; // "NULL" or empty when unused
    std::string target_str2;
    std::int32_t target_long1 = 0; // type 2: first address (first byte highest); type 5: seconds
    std::int32_t target_long2 = 0;

    bool operator==(const GlobalFilter&) const = default;
};

using GlobalFilterList = std::vector<GlobalFilter>;

// Filter types with special numeric targets.
inline constexpr std::int16_t kFilterVisitorFileKinds = 0;
inline constexpr std::int16_t kFilterAddresses = 2;
inline constexpr std::int16_t kFilterCountries = 3;
inline constexpr std::int16_t kFilterDateRange = 5;
inline constexpr std::int16_t kFilterHitFileKinds = 7;
inline constexpr std::int16_t kFilterHours = 11;

struct GlobalFilterType {
    std::int16_t type;
    std::string_view name;
};
// The filter types in the order the dialogs keep them (type 31, the last, is never offered).
const std::vector<GlobalFilterType>& GlobalFilterTypes();
// The name of a filter type; empty for an unknown type.
std::string_view GlobalFilterTypeName(std::int16_t type);

// Whether a target text is in use (neither empty nor "NULL").
bool HasFilterText(std::string_view text);

// The address numbers of a type-2 filter from its texts (first byte highest), as the filters
// dialog stores them: with two texts the range between them, a wildcard group and the groups
// after it 0 in the first and 255 in the second ("10.0.0.*" to "10.0.0.100" is 10.0.0.0 to
// 10.0.0.100); with one text its number in target_long1 and, when it holds a wildcard group,
// the end of that group's range in target_long2 ("192.11.*" gives 192.11.0.0 and
// 192.11.255.255). Other filter types are left as they are.
void ComputeAddressFilterNumbers(GlobalFilter& filter);

} // namespace quarn
