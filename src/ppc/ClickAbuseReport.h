// "Report - Click Abuse Pattern": the frame that turns the paid clicks of one report row into
// the report's views (text, CSV and HTML each), with the two sections of duplicated visitors
// (by address, by cookie) written here and the other sections handed in by their builders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ppc/ClickAbuseReference.h"
#include "ppc/PaidClickMaps.h"
#include "ppc/VisitRows.h"

namespace quarn {

// The views of the report window, in the order of its view box.
enum class ClickAbuseView : int {
    All,
    Ips,
    Cookies,
    CountriesTop10,
    CountriesAll,
    Images,
    Referrers,
    Proxies,
    Browsers,
    Cities,
    Regions,
};
inline constexpr std::size_t kClickAbuseViewCount = 11;

struct ClickAbuseViewName {
    const char* caption;  // the view box's entry
    const char* fileStem; // the name of its saved files
};
const ClickAbuseViewName& ClickAbuseViewNames(ClickAbuseView view);

struct ClickAbuseReport {
    std::array<SectionTexts, kClickAbuseViewCount> views; // UTF-8
    // The paid clicks from known proxies, by click time (equal times in address order).
    std::vector<ClickAbuseRecord> proxyClicks;
    std::int32_t patternCount = 0;
    std::size_t addressGroups = 0; // groups listed in the address section
    std::size_t cookieGroups = 0;  // and in the cookie section

    SectionTexts& View(ClickAbuseView v) { return views[static_cast<std::size_t>(v)]; }
    const SectionTexts& View(ClickAbuseView v) const { return views[static_cast<std::size_t>(v)]; }
};

// The sections this frame does not write itself; each one fills the texts it is given (an
// empty builder leaves them empty).
struct ClickAbuseSectionBuilders {
    std::function<void(ClickAbuseReport&)> countries; // top 10 and all (text, CSV, HTML), All gains top 10
    std::function<void(SectionTexts&)> referrers;     // the referrer rating, display network only
    std::function<void(SectionTexts& cities, SectionTexts& regions)> cities; // null: no city database
    std::function<void(ClickAbuseReport&)> images;
    std::function<void(ClickAbuseReport&)> proxies; // reads proxyClicks; writes its view and All
    std::function<void(std::string& text, std::string& csv)> browsers;
};

struct ClickAbuseFrameInput {
    int reportId = kPaidSearchReportId;
    const PaidClickMaps* maps = nullptr;
    const ProxyAddresses* proxies = nullptr;                        // null: none known
    const TranslatorRanges* translators = nullptr;                  // null: none known
    std::map<std::int32_t, PpcUserSession>* paidSessions = nullptr; // gets the pattern numbers
    VisitRowContext rows;                                           // cookieGrouped is set by the frame
    std::function<void(const std::string&)> status;                 // may be empty
};

inline constexpr const char* kReferrersOnlyDisplayText =
    "This report is available only for the Display Network (Google Syndication), not for search phrases";
inline constexpr const char* kNoCityDatabaseText =
    "\n******No database available. Did you dowload and install the free database GeoLiteCity.dat from "
    "maxmind?\n******See the help topic in Quarn on how to import cities for the software";
inline constexpr const char* kNoBrowserAnomalyText =
    "\n*******No statistical anomaly was found when comparing the browser field of the visitors who were not "
    "referred\n******* by a paid click and the visitors who clicked on a paid ad ";

// Writes the whole report. Groups of fewer than 4 paid clicks (by address or by cookie) are
// not listed; the sessions of a listed group get its pattern number.
ClickAbuseReport BuildClickAbuseReport(const ClickAbuseFrameInput& input,
                                       const ClickAbuseSectionBuilders& builders);

// What Save To File writes for a view of a built report: its CSV, or a whole HTML page around its HTML
// form; a view without the chosen form gives its text (escaped inside <pre> for HTML).
std::string ClickAbuseFileBytes(const SectionTexts& view, bool html);

// Writes every view into folder as Save To File writes it ("<view>.csv", "<view>.html") and
// as the window shows it in a fixed-pitch font ("<view>.txt", UTF-8). False when a file could
// not be written.
bool WriteClickAbuseViews(const ClickAbuseReport& report, const std::filesystem::path& folder);

// The "from ... to ..." date of a section head: "%d/%2.2d/%2.2d " of each end of the period.
std::string ClickAbusePeriodText(std::int32_t start, std::int32_t end);

} // namespace quarn
