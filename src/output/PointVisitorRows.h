// The visitors behind a clicked point of a chart, as rows of the visitor-list window: address,
// first time, pages, hits, country and referrer of each session's master record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarn {

inline constexpr const char* kAolVisitorsMessage = "One or several AOL visitors";
inline constexpr const char* kContentNetworkReferrer = "Content Network (Google)";
// The display network's two ad-serving hosts: a visit from either came through the network.
inline constexpr const char* kContentNetworkHosts[] = {"googleads.g.doubleclick.net", "pagead2.googlesyndication.com"};

struct PointVisitorRows {
    std::vector<std::vector<std::string>> rows; // one per visitor found, in list order
    std::vector<std::int32_t> missing;          // visitors without a master record
};

// The country or zone of an address (number and session flags).
using AddressCountry = std::function<std::string(std::uint32_t address, std::uint16_t flags)>;

// Visitor -1 stands for a group of AOL users. hideReferrer leaves the referrer cells empty.
PointVisitorRows BuildPointVisitorRows(const std::filesystem::path& clickPathStore,
                                       const std::vector<std::int32_t>& visitors, const AddressCountry& country,
                                       bool hideReferrer);

} // namespace quarn
