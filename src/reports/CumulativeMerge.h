// The merge of a pass's result store into the cumulative store of a monthly or yearly project:
// report rows added by their key, visitor kinds derived again from their summed counts, unique
// visitors and other tables taken from the newer pass, totals summed, the date range widened and
// the reference blocks appended to the cumulative reference file. The merged store is written
// as a new file and replaces the old one only when it is complete.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "reports/GlobalReports.h"

namespace quarn {

// "<store without .db>_clPathRefs" beside the cumulative store.
std::filesystem::path CumulativeRefsFile(const std::filesystem::path& cumulativeStore);

// False (with the reason in error) when the merge failed or cancelled() answered true; the
// cumulative store and its reference file are then as they were.
bool MergeIntoCumulative(const std::filesystem::path& runStore, const std::filesystem::path& cumulativeStore,
                         const DefinitionLookup& definitions, const std::function<bool()>& cancelled = {},
                         std::string* error = nullptr);

} // namespace quarn
