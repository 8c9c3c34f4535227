// The import of an advertising account's display-network placement export (per site: clicks,
// impressions, average cost per click), in English or French, tab- or comma-separated, 8-bit
// or UTF-16.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct SiteAdFigures {
    std::int32_t costHundredths = 0;  // average cost per click
    std::int32_t impressions = 0;
    std::int32_t clicks = 0;          // the advertiser's figure
    std::int32_t loggedClicks = 0;    // the clicks found in the logs, added by the referrer rating
};

inline constexpr const char* kAdTotalSite = "Total";

// What the imports of one engine gather: figures per site and the running totals.
struct AdAccountFigures {
    std::map<std::string, SiteAdFigures> sites;
    std::int64_t totalImpressions = 0;
    std::int64_t totalClicks = 0;
};

enum class AdFileResult { Read, Unrecognized, NotAnExport };

// Reads one export's bytes into figures. Unrecognized: the file has no readable structure
// (no line end, a field over 500 characters, fewer than two lines); NotAnExport: its headers
// are none of the known exports. costFound tells whether the file had a cost column.
AdFileResult ReadAdAccountExport(std::string_view bytes, AdAccountFigures& figures, bool& costFound);

inline constexpr const char* kAdImportFailedText =
    "Unrecognized format, the import failed. Check your Excel file to see if it concern the display netork and if "
    "your column headers use the default strings provided in English by Google or Yahoo.If not,you can change "
    "temporarelly your preferences to generate the Excel sheet";

// Prices handed on: site -> average cost per click.
using AdPriceSink = std::function<void(const std::map<std::u16string, float>& prices)>;

// Imports the files in order (unreadable ones are passed over), hands the prices on after each
// file with a cost column, and adds the "Total" entry and the success message when any site is
// known. An export with unknown headers stops the import.
void ImportAdAccountFiles(const std::vector<std::filesystem::path>& files, AdAccountFigures& figures,
                          const AdPriceSink& prices);

} // namespace quarn
