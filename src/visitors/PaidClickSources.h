// The names of the paid-click sources that filter types 25 and 26 store by index.
#pragma once

#include <string_view>

namespace quarn {

inline constexpr std::string_view kPaidClickSourceNames[] = {"Google & aff., Yahoo or Bing",
                                                             "Google & affiliates", "Yahoo or Bing"};

// The name of a stored index; empty for an index outside 0 to 2.
constexpr std::string_view PaidClickSourceName(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kPaidClickSourceNames))
               ? kPaidClickSourceNames[index]
               : std::string_view();
}

} // namespace quarn
