// What a log scan reads and changes of the document: the document (app layer) implements it and
// hands it to the scan worker; tests use a fake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/CountryGroups.h"
#include "config/GlobalReportsDefinition.h"
#include "goals/GlobalFilter.h"
#include "scan/input/CheckFetchedLogDates.h"
#include "scan/input/LogReaderSettings.h"
#include "store/LookupCaches.h"

namespace quarn {

class Action;
class CookieManager;
class CountryManager;
class DataLog;
class Error404Manager;
class GeoIpDatabases;
class ZoneManager;
struct SessionSettings;
struct SpiderCollections;

inline constexpr std::uint16_t kNoPeriodMonth = 0xFFFF;

class ScanDocument {
  public:
    virtual ~ScanDocument() = default;

    // ---- log files -----------------------------------------------------------------------------
    // The list in scan order: LogFileListEntry texts, "<date order code>-<path>".
    virtual std::vector<std::u16string> LogFiles() const = 0;
    // Removes a finished file's entry (a finished file is not scanned again).
    virtual void RemoveLogFile(const std::u16string& entry) = 0;
    virtual void MoveLogFileToFront(const std::u16string& entry) = 0;
    virtual void ClearLogFiles() = 0;
    // The file at which a pass stopped; the next pass starts there.
    virtual void SetNextLogFile(const std::filesystem::path& path) = 0;
    // Bytes of all files of the run (compressed files at their decompressed size).
    virtual std::uint64_t TotalRunSize() const = 0;

    // ---- the current reader ----------------------------------------------------------------------
    // The reader the document opened on the first file; null when none.
    virtual DataLog* Reader() = 0;
    // Replaces the reader (null deletes it and the document forgets it).
    virtual void ReplaceReader(std::unique_ptr<DataLog> reader) = 0;
    // What every reader of the scan is built with.
    virtual LogReaderSettings ReaderSettings() const = 0;

    // ---- project and run ---------------------------------------------------------------------------
    virtual int CumulativeMode() const = 0; // 0 none, 1 monthly, 2 yearly
    virtual std::filesystem::path RunStorePath() const = 0;
    virtual std::filesystem::path CumulativeStorePath() const = 0;
    virtual std::filesystem::path ProjectFolder() const = 0;
    // The project's result folder: the only folder a scan deletes files in.
    virtual std::filesystem::path ResultFolder() const = 0;
    virtual std::filesystem::path DataFolder() const = 0;
    virtual std::uint16_t PeriodMonth() const = 0; // 0-11, kNoPeriodMonth none
    virtual std::uint16_t LastPeriodMonth() const = 0;
    virtual std::int32_t FirstProcessedTime() const = 0; // of the cumulative store; 0 none
    virtual std::int32_t LastProcessedTime() const = 0;
    virtual DateConflictChoices& DateConflicts() = 0;
    // May ask the user; false refuses the log (the scan ends, aborted).
    virtual bool CheckNewLogAgainstDateRange(const std::filesystem::path& cumulativeStore,
                                             std::int32_t firstRecordTime, bool acceptOverlap) = 0;
    virtual void WriteRepInfo(std::int32_t firstTime, std::int32_t lastTime) = 0;
    virtual bool AlphanumericCookie() const = 0;
    virtual int DiscardQueries() const = 0; // iDiscardQueries
    virtual bool ClickPathOn() const = 0;
    virtual std::int32_t SessionTimeout() const = 0; // TimeOut, seconds
    virtual bool SeveralServers() const = 0;
    // The project's settings as the sessions read them (engines, query lists, paid sources...).
    virtual void FillSessionSettings(SessionSettings& settings) const = 0;
    // Continuation of the previous period (cumulative projects): start time (0: off) and window.
    virtual std::int32_t ContinuationStart() const = 0;
    virtual std::int32_t ContinuationWindow() const = 0;
    virtual bool TraceOn() const = 0;
    virtual std::filesystem::path TracePath() const = 0;
    // Refreshes and returns the available physical memory in bytes.
    virtual std::uint64_t AvailablePhysicalMemory() = 0;

    // ---- settings the scan applies -----------------------------------------------------------------
    virtual const GlobalFilterList& GlobalFilters() const = 0;
    virtual bool FilterOr() const = 0;
    virtual int FilterScope() const = 0;
    // The goal prototypes whose in-report flag is set, in goal-list order.
    virtual std::vector<const Action*> ReportGoals() const = 0;
    // The project's report definitions by id.
    virtual const ReportDefinitionMap& ReportDefinitions() const = 0;
    virtual bool InternalSearchHasLocation() const = 0;
    virtual const SpiderCollections& Spiders() const = 0;
    virtual void ResetSearchEngineCounters() = 0;

    // ---- managers ---------------------------------------------------------------------------------
    virtual CookieManager* Cookies() = 0;
    virtual const CountryManager* Countries() const = 0;
    virtual const ZoneManager* CustomZones() const = 0; // null when absent
    virtual const ZoneManager* PredefZones() const = 0; // null when absent
    virtual const CountryGroupMap& CountryGroups() const = 0;
    virtual const GeoIpDatabases* GeoIp() const = 0;

    // The document's 404 manager, its set of page ids and the identities of the previous period
    // (identity -> last hit time); null when the document keeps none.
    virtual Error404Manager* Errors404() { return nullptr; }
    virtual PageIdSet* PageIds() { return nullptr; }
    // Each record the scan files under its visitor (after the date and period checks).
    virtual void RecordStored(const DataLog& reader) {}
    virtual const std::unordered_map<std::string, std::int32_t>* ContinuationLastHitTimes() const {
        return nullptr;
    }

    // ---- per-scan state the document keeps ---------------------------------------------------------
    virtual void ClearPageHistory() = 0;
    virtual void ClearPageIds() = 0;
    virtual void ClearPerScanLists() = 0;
    virtual void Clear404Pages() = 0;
    virtual void SetScanAborted(bool aborted) = 0;
};

} // namespace quarn
