// The spider identification of one scan: user-agent tests, the project's spider definitions
// (agent patterns, IPv4 and IPv6 address ranges), requests for "/robots.txt", and the tallies
// of the spider sessions. Used by the scan's worker thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "config/SpiderCollections.h"
#include "visitors/SpiderInfo.h"

namespace quarn {

inline constexpr char kOtherSpiders[] = "Others";
inline constexpr char kRobotsTxtUrl[] = "/robots.txt";

class SpiderCatalog {
  public:
    using Tallies = std::map<std::string, SpiderInfo>;

    // robotsTxtRequested is the scan's flag, set when any hit requests exactly "/robots.txt".
    // The pattern map is copied; the address ranges are referred to and must outlive the
    // catalogue.
    SpiderCatalog(bool& robotsTxtRequested, const SpiderCollections& spiders);
    SpiderCatalog(const SpiderCatalog&) = delete;
    SpiderCatalog& operator=(const SpiderCatalog&) = delete;

    // The fixed agent tests (case-sensitive): "bot"; "Slurp" (named "Inktomi"); "Bot", "BOT",
    // "pider", "rawl". Clears the last spider name first.
    bool IsSpiderUserAgent(std::string_view agent);
    // The name the last agent test found: empty, or "Inktomi".
    const std::string& GetLastSpiderName() const { return lastSpiderName_; }

    // The per-hit test: true for a spider agent longer than one character; otherwise a request
    // for exactly "/robots.txt" sets the scan's flag and robotsRequest, and the answer is false.
    bool CheckSpiderHit(std::string_view clientAddress, std::string_view agent, std::string_view url,
                        int reserved, bool& robotsRequest);

    // The name of the first definition (in pattern order) whose pattern occurs in the agent;
    // "Others" when none does.
    std::string FindSpiderName(std::string_view agent, std::string_view clientAddress) const;
    // True with name set when FindSpiderName gives a name other than "Others"; otherwise name
    // stays as it was.
    bool MatchSpiderName(std::string& name, std::string_view agent, std::string_view clientAddress) const;

    // Whether the project defines spider address ranges (IPv4 or IPv6).
    bool HasAddressFilters() const;
    // True with name set when the client address lies in one of those ranges.
    bool IsSpiderAddress(std::string_view clientAddress, std::string& name) const;

    // Adds one session to the tally of name; "Others" is counted under fallback (the session's
    // client address). An empty name adds nothing.
    void AddSpiderHit(std::string_view name, std::string_view fallback, double kiloBytes, std::int32_t hits,
                      std::int32_t sessionNumber);
    const Tallies& GetTallies() const { return tallies_; }

    bool RobotsTxtRequested() const { return robotsTxtRequested_; }

  private:
    bool FindIpv4(std::uint32_t address, std::string& name) const;
    bool FindIpv6(std::string_view address, std::string& name) const;

    bool& robotsTxtRequested_;
    std::map<std::string, std::string> patterns_;
    const SpiderRangeTree& ipv4Tree_;
    const std::vector<Ipv4SpiderRange>& ipv4Ranges_;
    const std::vector<Ipv6SpiderRange>& ipv6Ranges_;
    std::string lastSpiderName_;
    Tallies tallies_;
};

} // namespace quarn
