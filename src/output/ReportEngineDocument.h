// What the report engine reads of the document of its run: report definitions, goals, the run's
// keyword prices, the cookie manager with its dictionaries, the result folder, the project type,
// the wide-text option, the session-number base of the click-path store and the keyword
// optimiser. The application implements it over its document; tests implement it directly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "goals/GlobalFilter.h"
#include "goals/PricePersistence.h"
#include "visitors/RefererStatistics.h"

namespace quarn {

struct ActionDef;
class CookieManager;
class EntryPage;
class GlobalReportsDefinition;
class SessionSet;
class ZoneManager;

// The keyword optimiser as the search-phrase report feeds it.
class ReportKeywordOptimizer {
  public:
    virtual ~ReportKeywordOptimizer() = default;
    virtual void SetupConversionTarget(const GlobalReportsDefinition& definition) = 0;
    virtual void SetSessionTable(EntryPage* root) = 0;
    virtual void AccumulateSession(const std::string& phrase, const SessionSet& sessions) = 0;
    // Every row of the report in key order (its phrase and sessions), as AccumulateSession row
    // after row; up to threads threads. The rows are read where the report keeps them.
    virtual void AccumulateRows(std::span<const RefererStatMap::value_type> rows, int threads) = 0;
    // False when the file could not be written; FilePath names it.
    virtual bool SaveDb() = 0;
    virtual std::filesystem::path FilePath() const = 0;
};

class ReportEngineDocument {
  public:
    virtual ~ReportEngineDocument() = default;
    // Null when the project has no such report.
    virtual const GlobalReportsDefinition* ReportDefinition(std::int32_t reportId) const = 0;
    // Null when the project has no such goal.
    virtual const ActionDef* Goal(std::int32_t goalId) const = 0;
    // The run's keyword prices (phrase or word set -> price); null or empty: none.
    virtual const RunPriceMap* KeywordPrices() const = 0;
    // Null when the run keeps no cookie manager.
    virtual CookieManager* Cookies() = 0;
    // The folder of the per-report visitor record files (ends with a separator or not).
    virtual std::filesystem::path ResultFolder() const = 0;
    // 0 single run, 1 cumulative by month, 2 cumulative by year.
    virtual int ProjectType() const = 0;
    // The program-wide wide-text option (dictionary texts of 510 bytes).
    virtual bool WideText() const = 0;
    // The highest session number of the click-path store before this pass (-1: none), the
    // base the click-path store numbers this pass's sessions from.
    virtual std::int32_t SessionNumberBase(const std::filesystem::path& clickPathStore) const = 0;
    // Null until the project has a keyword optimiser.
    virtual ReportKeywordOptimizer* KeywordOptimizer() { return nullptr; }
    // The run's display-network prices (referrer host without "www." -> price); null: none.
    virtual const RunPriceMap* NetworkPrices() const { return nullptr; }
    // The project's global filters and the zones they test; null or empty: none.
    virtual const GlobalFilterList* GlobalFilters() const { return nullptr; }
    virtual const ZoneManager* FilterZones() const { return nullptr; }
    // The folder of the paid-visitor file "adwords_usrs", the scan's work-file folder.
    virtual std::filesystem::path PaidVisitorFolder() const { return ResultFolder(); }
    // How many of the engine's reports may compute at once (1: each at its turn).
    virtual int ReportThreads() const { return 1; }
};

} // namespace quarn
