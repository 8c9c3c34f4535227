// The no-image visit files of the pay-per-click analysis: "adwords_noimages" (display network
// and other paid sources), "extref_noimages" (paid external referrers) and "keywords_noimages"
// (paid search), appended run after run, with their writers and a field-by-field reader.
//
// One line per landing page and resource count:
//   landing page "," resource count, then "," and one group per visit when there are visits:
//   "{" address "," paid visit count "," cookie "," session number "," referrer number ","
//   time as "yyyy/mm/dd hh:mm:ss" "}", then "\n". Texts are escaped (WorkFileText.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn {

inline constexpr const char* kAdwordsNoImagesFileName = "adwords_noimages";
inline constexpr const char* kExtRefNoImagesFileName = "extref_noimages";
inline constexpr const char* kKeywordsNoImagesFileName = "keywords_noimages";

struct NoImageVisit {
    std::string clientAddress;
    std::string visitorCookie;
    std::string referrer;            // not written: its number is
    std::int32_t referrerNumber = 0; // number in "referers_ppc"
    std::int32_t sessionNumber = 0;
    std::int32_t time = 0;
    std::int16_t paidVisitCount = 0;
};

// Landing page -> (resource count, visits) in ascending resource count.
using NoImageGroups = std::vector<std::pair<std::int32_t, std::vector<NoImageVisit>>>;
using NoImageMap = std::map<std::string, NoImageGroups>;

// Append to folder/<file>. The display-network file is created even for an empty map, the other
// two are left alone then. False when the file could not be written.
bool RecordAdwordsNoImages(const std::filesystem::path& folder, const NoImageMap& map);
bool RecordExtRefNoImages(const std::filesystem::path& folder, const NoImageMap& map);
bool RecordKeywordsNoImages(const std::filesystem::path& folder, const NoImageMap& map);
bool AppendNoImageFile(const std::filesystem::path& file, const NoImageMap& map, bool createWhenEmpty);
// The lines AppendNoImageFile writes for one landing page, added to content.
void AppendNoImageLines(std::string& content, std::string_view page, const NoImageGroups& groups);

// "yyyy/mm/dd hh:mm:ss" of a calendar time ("0000/00/00 00:00:00" outside the calendar).
std::string NoImageTimeText(std::int32_t time);

// One line read back (texts unescaped; the time as its text).
struct NoImageLine {
    std::string landingPage;
    std::int32_t resourceCount = 0;
    struct Visit {
        std::string clientAddress;
        std::int16_t paidVisitCount = 0;
        std::string visitorCookie;
        std::int32_t sessionNumber = 0;
        std::int32_t referrerNumber = 0;
        std::string timeText;
    };
    std::vector<Visit> visits;
};
bool ParseNoImageLine(std::string_view line, NoImageLine& out);
std::vector<NoImageLine> ReadNoImageFile(const std::filesystem::path& file);

} // namespace quarn
