// The pay-per-click step of the report run: gathers the paid visits of the scan's sessions into
// the paid-visitor files, the no-image files and the referrer dictionary of the project's
// work-file folder. It makes no result table of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "reports/PaidClickSession.h"
#include "reports/WorkFileEscaping.h"

namespace quarn {

class GlobalReportsDefinition;

struct PaidClickRun {
    PaidClickSessions* sessions = nullptr;
    bool hasGlobalFilters = false;       // the project's filter list is not empty
    std::int32_t sessionNumberBase = -1; // highest click-path session number before the pass
    std::filesystem::path workFolder;    // the folder of the project's work files
    int threads = 1;                     // threads the collection may use beside its own
    // When given, the referrer dictionary's replacement is handed to it.
    WorkFileReplaceBeside replaceBeside;
};

// definition: report 39's, for its exclusion flags. Returns false when a file could not be
// written (one message names every such file; the other files are still written).
bool CollectPaidClickVisits(const GlobalReportsDefinition& definition, const PaidClickRun& run);

} // namespace quarn
