// Keyword and referrer prices of a project: the price tables of reports 18, 19, 21 and 39,
// their money conversion, the run and export price maps, the import of a price list and the
// price-per-click command.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/ProjectDatabase.h"
#include "goals/GoalPersistence.h"

namespace quarn {

// A stored cost is hundredths of the currency unit; a price is written back rounded to the
// nearest hundredth, so that 1.15 stores 115 and a price read and written back is unchanged.
std::int32_t MoneyToHundredths(double price);
float HundredthsToMoney(std::int32_t cost);

// The price table of a report ("phrase_prices" for 19, "wordset_prices" 18, "extref_prices"
// 21, "adword_prices" 39); empty for any other report.
std::string_view PriceTableName(std::int32_t reportId);

struct RunPrice {
    float price = 0;
    std::int16_t type = 0;
    bool operator==(const RunPrice&) const = default;
};
using RunPriceMap = std::map<std::string, RunPrice>;
using PriceMap = std::map<std::string, float>;
using WidePriceMap = std::map<std::u16string, float>;

// The run price maps the report generation reads.
struct PriceState {
    RunPriceMap phrasePrices;  // from phrase_prices
    RunPriceMap networkPrices; // from adword_prices
};

// One row of the price dialog's list.
struct PriceListEntry {
    std::int32_t count = 1; // 1 for a stored price, the row's page count for a suggestion
    float price = 0;
    std::string keyword;
};
using PriceList = std::map<std::string, PriceListEntry>;

// The price dialog as the command uses it (the Qt dialog implements it).
class KeywordPriceDialog {
  public:
    virtual ~KeywordPriceDialog() = default;
    // Shows list; fills result with keyword -> price. True when cancelled.
    virtual bool Run(const PriceList& list, PriceMap& result) = 0;
};

// One row of a report's result table, as the suggestions need it.
struct SuggestionRow {
    std::string keyword;
    std::int32_t pages = 0; // the page-count field
    float amount = 0;       // the goal field's amount
    std::int32_t count = 0; // and its count
};
// Reads the rows of the result table "r_<report id>" of the project's result store (fields
// counted from 1). False when the table cannot be read.
class PriceSuggestionSource {
  public:
    virtual ~PriceSuggestionSource() = default;
    virtual bool ReadRows(std::int32_t reportId, int pageField, int goalField,
                          std::vector<SuggestionRow>& rows) = 0;
};

// What the price operations use of the document.
struct PriceProject {
    DatabaseSlot* db = nullptr; // an object is made when it holds none
    std::filesystem::path path;
    std::int32_t* currentReport = nullptr;
    GoalProject* goals = nullptr; // for the goal costs per referrer (report 21)
    GoalState* goalState = nullptr;
    PriceSuggestionSource* suggestions = nullptr; // may be null: no suggestions
};

// CDaoViewDoc::LoadAdwordPrices: adds the phrase and display-network prices to the run maps
// (first row of a keyword wins; a table without `type` gives type 0). 0 when the database
// cannot be opened.
int LoadAdwordPrices(PriceProject& project, PriceState& state);
// CDaoViewDoc::LoadPriceTables: out gets the prices of reportId (-1: the current report).
int LoadPriceTables(PriceProject& project, PriceMap& out, bool databaseOpen, std::int32_t reportId);
// CDaoViewDoc::ImportKeywordPrices: network 0 replaces phrase_prices and wordset_prices
// (always both), network 1 adword_prices. askMode 2 never asks whether previous prices go.
int ImportKeywordPrices(PriceProject& project, const WidePriceMap& prices, int askMode, int network);
// CDaoViewDoc::EditPrice for the current report. An edited keyword that is stored already
// gets its row updated, never a second row. Returns 0.
int EditPrice(PriceProject& project, KeywordPriceDialog& dialog, bool noSuggestion);

} // namespace quarn
