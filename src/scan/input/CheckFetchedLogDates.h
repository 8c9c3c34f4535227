// After an FTP fetch: detection over every fetched log, the cumulative project's date check,
// and the hand-over of the accepted logs, in the order of their first records, to the analysis.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scan/input/LogReaderSettings.h"

namespace quarn {

// What the check needs of the document; the application layer implements it.
class FetchedLogsDocument {
  public:
    virtual ~FetchedLogsDocument() = default;
    // CDaoViewDoc::CheckCumulDateRange: false when the log's first record (calendar seconds)
    // is not later than what the cumulative project already holds.
    virtual bool CheckCumulDateRange(std::int32_t firstRecordTime) = 0;
    // The stored last processed time, written "%d/%d/%d %d:%d:%d" for the question.
    virtual std::string LastProcessedText() = 0;
    virtual void ClearLogFiles() = 0;
    virtual void AddLogFile(const std::string& entry) = 0;
    virtual void StartLogAnalysis(const std::vector<std::string>& entries, std::int64_t totalSize) = 0;
};

// The two process-wide answers to the date-conflict question that the scan reads.
struct DateConflictChoices {
    bool acceptOverlap = false; // "Insert all records from your log"
    bool skipProcessed = false; // "Discard lines for dates older than ..."
};

// settings: what every probe reader is built with (its questions ask the date order and the
// conflict). alphanumCookie: the project's setting; lastLogDateFormat: the preselected order.
void CheckFetchedLogDates(const std::vector<std::filesystem::path>& paths, const LogReaderSettings& settings,
                          bool alphanumCookie, int lastLogDateFormat, FetchedLogsDocument& doc,
                          DateConflictChoices& choices);

} // namespace quarn
