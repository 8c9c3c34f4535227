// The display-network referrer exchange: with the user's consent, the figures of the period's
// display-network referrers go to the maker's web service, and its scores per referrer come
// back into [BannedWebsites] for the referrer rating. [last_adword_range] of conf.mdb keeps,
// per site, the last period sent, so the same period is not sent twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "ppc/AdAccountImport.h"
#include "ppc/PaidVisitors.h"

namespace quarn {

class WebServiceLink;

struct DisplayExchangeInput {
    const PaidVisitorData* visitors = nullptr; // the display-network figures and shares
    const AdAccountFigures* adStats = nullptr; // the imported placements (names only)
    std::string siteDomain;
    std::string firstDateText, lastDateText; // the analysed period, "year/month/day"
    std::filesystem::path paidVisitorFile;   // "adwords_usrs": its modification time is the stamp
    std::filesystem::path confMdb;
};

struct DisplayExchangeServices {
    WebServiceLink* link = nullptr;      // null: nothing is asked or sent
    std::string serviceName;             // the service's web site, named in the question; empty: none
    std::function<int()> loadPermission; // 1 granted, -1 refused, -2 refused for good, 0 unknown
    std::function<void(int)> savePermission;
    std::function<void(const std::map<std::string, std::int16_t>&)> saveScores; // [BannedWebsites]
};

enum class DisplayExchangeOutcome {
    NoService,  // no service configured: nothing asked, read or sent
    NotOpened,  // conf.mdb could not be opened (the error was shown)
    Refused,    // the user said no (or no for good): nothing sent
    NothingNew, // the period was sent before and the paid visitors did not change
    NoNames,    // nothing to send: an empty body is never posted
    Sent,
};

struct DisplayExchangeResult {
    DisplayExchangeOutcome outcome = DisplayExchangeOutcome::NoService;
    std::string servicePath; // where the body went
    std::size_t records = 0;
    std::size_t scoresStored = 0;
};

inline constexpr std::size_t kDisplayExchangeBodyLimit = 49400;
inline constexpr std::size_t kDisplayExchangeNameLimit = 255;

// The records "[name+clicks+visitors+A+B]" of the body (before form encoding): the referrers,
// then the imported placements the run did not see; stops after the record that passes the limit.
std::string DisplayExchangeRecords(const PaidVisitorData& visitors, const AdAccountFigures* adStats,
                                   std::size_t& records);

// True when the stored period [storedFrom, storedTo] covers the new one [from, to] so much
// that the exchange is not due: by more than 0.3 of its length, or wholly.
bool DisplayPeriodOverlaps(std::int32_t storedFrom, std::int32_t storedTo, std::int32_t from,
                           std::int32_t to);

// Runs the exchange; the consent question goes through the message sink.
DisplayExchangeResult ExchangeDisplayNetworkStats(const DisplayExchangeInput& input,
                                                  const DisplayExchangeServices& services);

} // namespace quarn
