// The lines of the visitor list of a report row: one line per session behind the row, read
// from the click-path store, with the per-session lists the list window pairs with them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace quarn {

class Ipv6RecordFile;
class ZoneManager;

inline constexpr const char* kAolGroupText = "Group of AOL users";
inline constexpr const char* kAolUserText = "some AOL user(s)";
inline constexpr const char* kDisplayNetworkText = "Display/Search Network";

// The progress text shown every 1,000 sessions.
std::string VisitorLinesProgressText(int percent);

// City, region and organisation of an address; false when nothing is known.
using VisitorLocationLookup =
    std::function<bool(const std::string& address, std::string& city, std::string& region, std::string& org)>;

struct VisitorLineRequest {
    std::filesystem::path store;   // the click-path store
    int mode = 1;                  // 2: the cookie name instead of the address when it has one
    std::vector<std::int32_t> ids; // session numbers; -1 a group of AOL users
    std::int32_t shownReport = -1;
    bool firstListRowSelected = false; // report 23: the referrer of every line is "-"
    const ZoneManager* countries = nullptr;
    const ZoneManager* customZones = nullptr; // the location column shows its zone
    const Ipv6RecordFile* ipv6 = nullptr;
    VisitorLocationLookup location; // null while the city database is closed
    bool organisationDbOpen = false;
    // The detail list's variant: its AOL and network texts, every record of an id, the AOL
    // address looked up as any other, and no location column.
    std::string aolAddressText = kAolUserText;
    std::string networkLabel = kDisplayNetworkText;
    bool everyRecord = false;
    bool aolCountry = true; // "UNITED STATES" for the AOL address
    bool locationColumn = true;
};

// The detail list's variant of the lines.
inline constexpr const char* kDetailAolText = "x AOL users";
inline constexpr const char* kContentNetworkText = "Content Network (Google)";
VisitorLineRequest DetailListLineRequest(VisitorLineRequest request);

struct VisitorLines {
    std::vector<std::vector<std::string>> lines;
    // One entry per session line (AOL group lines have none).
    std::vector<std::int32_t> ids;
    std::vector<std::int32_t> flags;
    std::vector<std::string> addresses;
    std::set<std::int32_t> marked; // sessions flagged 0x800
    bool locationColumn = false;
};

// False when the store cannot be opened (nothing is built). progress gets the percentage at
// every 1,000th id; cancelled is asked as often and stops the build (false, lines dropped).
bool BuildVisitorLines(const VisitorLineRequest& request, VisitorLines& out,
                       const std::function<void(int)>& progress = {},
                       const std::function<bool()>& cancelled = {});

} // namespace quarn
